// SPDX-License-Identifier: GPL-2.0-or-later
// The VBE BIOS and the card: information blocks, modes, windows, frame buffer, faults.
#include "tests/machine/machine_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "machine/text_screen.h"

#include "video_card.h"

namespace {

// Tests the video BIOS the way a DOS program uses it: CallReal issues INT 10h with a 4Fxxh
// function, and AX = 004Fh means success. Each test picks the card or a fault in MachineConfig,
// powers on, and only then calls the BIOS. Information blocks are written to DOS memory from
// AllocTransfer, the controller's at offset 2 and the mode's 1024 bytes further, and are read back
// field by field. The memory tests write through the linear frame buffer or the 64 KB window and
// compare with the card's own memory in machine::VideoMemory.
struct Transfer {
    uint16_t segment = 0;
    uint8_t* bytes = nullptr;
};

Transfer AllocTransfer() {
    DpmiRegs d;
    d.eax = 0x0100;
    // DPMI function 0100h counts in paragraphs of 16 bytes: 129 give 2064 bytes, enough for both
    // blocks at their offsets. The real-mode segment comes back in AX.
    d.ebx = 129;
    Int31(&d);
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning
    // void.
    EXPECT_EQ(d.carry, 0u);
    return Transfer{uint16_t(d.eax), RealPtr(uint16_t(d.eax), 0)};
}

// A real-mode far pointer is stored offset first, then segment: the bytes 22 00 34 12 mean
// 1234:0022.
const uint8_t* FarPtr(const uint8_t* at) { return RealPtr(Rd16(at + 2), Rd16(at)); }

std::vector<uint16_t> ModeList(const uint8_t* info) {
    std::vector<uint16_t> modes;
    // The list ends with FFFFh. The block must have been filled by a successful 4F00h call, or the
    // pointer leads nowhere useful and the loop has no sure end.
    for (const uint8_t* p = FarPtr(info + 0x0E); Rd16(p) != 0xFFFF; p += 2) modes.push_back(Rd16(p));
    return modes;
}

RealModeRegs ModeInfo(const Transfer& t, uint16_t mode) {
    // 64 paragraphs are 1024 bytes, so with offset 2 the block lands exactly where ModeBlock
    // looks. The two must change together.
    return CallReal(0x10, 0x4F01, 0, mode, 0, uint16_t(t.segment + 64), 2);
}

const uint8_t* ModeBlock(const Transfer& t) { return t.bytes + 2 + 1024; }

}  // namespace

// What a card of one kind must report for mode 111h. A window that does not exist has attributes
// and segment 0, and so has the physical address without a linear frame buffer.
struct KindCase {
    const char* name;
    VbeKind vbe;
    uint16_t version;
    uint16_t attributes;
    uint8_t windowA, windowB;
    uint16_t segmentA, segmentB;
    uint32_t physical;
};

class VbeKindTest : public MachineTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(VbeKindTest, ControllerAndModeInformation) {
    const KindCase& c = GetParam();
    MachineConfig config;
    config.vbe = c.vbe;
    PowerOn(config);
    Transfer t = AllocTransfer();
    // A caller asks for the VBE 2.0 form of the block by this signature. The BIOS replaces it with
    // VESA, so the check below also shows that the block was written.
    std::memcpy(t.bytes + 2, "VBE2", 4);
    RealModeRegs r = CallReal(0x10, 0x4F00, 0, 0, 0, t.segment, 2);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    const uint8_t* info = t.bytes + 2;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info), 4), "VESA");
    EXPECT_EQ(Rd16(info + 4), c.version);
    EXPECT_GT(std::strlen(reinterpret_cast<const char*>(FarPtr(info + 6))), 0u);
    EXPECT_EQ(Rd32(info + 0x0A) & 3, 0u);   // 6-bit DAC, VGA compatible
    EXPECT_GE(Rd16(info + 0x12), 16);        // at least 1 MiB in 64 KB blocks
    std::vector<uint16_t> modes = ModeList(info);
    EXPECT_GE(modes.size(), 3u);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 0x111), modes.end());

    r = ModeInfo(t, 0x111);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    const uint8_t* m = ModeBlock(t);
    EXPECT_EQ(Rd16(m + 0x00), c.attributes);
    EXPECT_EQ(m[0x02], c.windowA);
    EXPECT_EQ(m[0x03], c.windowB);
    // Granularity and window size are both 64 KB, so window positions count whole windows.
    EXPECT_EQ(Rd16(m + 0x04), 64);
    EXPECT_EQ(Rd16(m + 0x06), 64);
    EXPECT_EQ(Rd16(m + 0x08), c.segmentA);
    EXPECT_EQ(Rd16(m + 0x0A), c.segmentB);
    // Bytes per line: 640 pixels of 2 bytes.
    EXPECT_EQ(Rd16(m + 0x10), 1280);
    EXPECT_EQ(Rd16(m + 0x12), 640);
    EXPECT_EQ(Rd16(m + 0x14), 480);
    EXPECT_EQ(m[0x19], 16);
    // Memory model 6 is direct colour.
    EXPECT_EQ(m[0x1B], 6);
    EXPECT_EQ(Rd32(m + 0x28), c.physical);
    // Every listed mode has its information; an unlisted one fails.
    for (uint16_t mode : modes) EXPECT_EQ(ModeInfo(t, mode).eax & 0xFFFF, 0x004Fu) << mode;
    EXPECT_NE(ModeInfo(t, 0x155).eax & 0xFFFF, 0x004Fu);
}

// Only V20 has a linear frame buffer: its attributes 9Bh are 1Bh plus bit 7, and its address is
// not 0. V12WindowB has the values of window A moved to window B. The names become part of the
// test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VbeKindTest,
    ::testing::Values(KindCase{"V20", VbeKind::Vbe20, 0x0200, 0x9B, 0x07, 0x00, 0xA000, 0, 0xE0000000u},
                      KindCase{"V12", VbeKind::Vbe12, 0x0102, 0x1B, 0x07, 0x00, 0xA000, 0, 0},
                      KindCase{"V12WindowB", VbeKind::Vbe12WindowB, 0x0102, 0x1B, 0x00, 0x07, 0, 0xA000, 0},
                      KindCase{"V11", VbeKind::Vbe11, 0x0101, 0x1B, 0x07, 0x00, 0xA000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, NoVbeLeavesAxAlone) {
    MachineConfig config;
    config.vbe = VbeKind::None;
    PowerOn(config);
    Transfer t = AllocTransfer();
    EXPECT_NE(CallReal(0x10, 0x4F00, 0, 0, 0, t.segment, 2).eax & 0xFFFF, 0x004Fu);
}

TEST_F(MachineTest, CurrentModeIsTextAtPowerOnAndAfterRestore) {
    PowerOn();
    RealModeRegs r = CallReal(0x10, 0x4F03);
    EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(r.ebx & 0xFFFF, 3u);
    // 4111h is mode 111h with bit 14, which asks for the linear frame buffer.
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    // Bits 14 and 15 are flags, not part of the mode number, and are masked off.
    EXPECT_EQ(CallReal(0x10, 0x4F03).ebx & 0x3FFF, 0x111u);
    EXPECT_TRUE(machine::VideoGraphics());
    ASSERT_EQ(CallReal(0x10, 0x4F02, 3).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(CallReal(0x10, 0x4F03).ebx & 0xFFFF, 3u);
    EXPECT_FALSE(machine::VideoGraphics());
    // The text screen is cleared to blanks on grey.
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(cells[0], ' ');
    EXPECT_EQ(cells[1], 0x07);
}

TEST_F(MachineTest, SetModeClearsMemoryUnlessBit15) {
    PowerOn();
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    machine::VideoMemory()[1000] = 0x77;
    // C111h adds bit 15 to 4111h: keep the memory. The byte planted above must survive this call
    // and be gone after the next one without the bit.
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0xC111).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(machine::VideoMemory()[1000], 0x77);
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(machine::VideoMemory()[1000], 0);
}

TEST_F(MachineTest, LinearFrameBufferWritesReachVideoMemory) {
    PowerOn();
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    DpmiRegs m;
    // DPMI function 0800h maps a physical address, BX:CX, of SI:DI bytes. Here that is E0000000h
    // and 614400 = 640 x 480 x 2, split into 9 and 6000h. The linear address comes back in BX:CX.
    m.eax = 0x0800;
    m.ebx = 0xE000;
    m.ecx = 0;
    m.esi = 614400 >> 16;
    m.edi = 614400 & 0xFFFF;
    Int31(&m);
    ASSERT_EQ(m.carry, 0u);
    uint8_t* lfb = LinearPtr((m.ebx & 0xFFFF) << 16 | (m.ecx & 0xFFFF), 614400);
    ASSERT_NE(lfb, nullptr);
    // The last byte of the screen shows that the mapping reaches its full length.
    lfb[614399] = 0xAB;
    EXPECT_EQ(machine::VideoMemory()[614399], 0xAB);
}

TEST_F(MachineTest, LfbRequestRefusedWithoutLfb) {
    MachineConfig config;
    config.vbe = VbeKind::Vbe12;
    PowerOn(config);
    // The refusal is due to bit 14 alone: the same mode without it is accepted on the next line.
    EXPECT_NE(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(CallReal(0x10, 0x4F02, 0x0111).eax & 0xFFFF, 0x004Fu);
}

class BankTest : public MachineTest, public ::testing::WithParamInterface<VbeKind> {};

// A whole 640 x 480 x 16 screen written through 64 KB windows, ten positions.
TEST_P(BankTest, FullScreenThroughTheWindow) {
    MachineConfig config;
    config.vbe = GetParam();
    PowerOn(config);
    int window = GetParam() == VbeKind::Vbe12WindowB ? 1 : 0;
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x0111).eax & 0xFFFF, 0x004Fu);
    const uint32_t screen = 614400;
    uint8_t* a000 = RealPtr(0xA000, 0);
    for (uint32_t position = 0; position * 65536 < screen; ++position) {
        ASSERT_EQ(CallReal(0x10, 0x4F05, uint32_t(window), 0, position).eax & 0xFFFF, 0x004Fu);
        // Positions 0 to 8 fill whole windows; position 9 has 614400 - 589824 = 24576 bytes left.
        uint32_t bytes = std::min<uint32_t>(65536, screen - position * 65536);
        // The same offset one position further gets a value 85 or 86 higher, modulo 256, so bytes
        // landing in a neighbouring position are noticed.
        for (uint32_t i = 0; i < bytes; ++i) a000[i] = uint8_t((position * 65536 + i) * 7 / 3);
    }
    // The other window does not exist on this card.
    EXPECT_NE(CallReal(0x10, 0x4F05, uint32_t(1 - window), 0, 0).eax & 0xFFFF, 0x004Fu);
    ASSERT_EQ(CallReal(0x10, 0x4F05, uint32_t(window), 0, 0).eax & 0xFFFF, 0x004Fu);
    const uint8_t* vram = machine::VideoMemory();
    // Counted, so that a broken window gives one failure and not one for each byte.
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < screen; ++i) wrong += vram[i] != uint8_t(i * 7 / 3);
    EXPECT_EQ(wrong, 0u);
    // Reading back through the window shows the bytes of its position.
    ASSERT_EQ(CallReal(0x10, 0x4F05, uint32_t(window), 0, 3).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(a000[5], uint8_t((3 * 65536 + 5) * 7 / 3));
    // BH = 1 asks for the position instead of setting it; the answer is in DX.
    RealModeRegs get = CallReal(0x10, 0x4F05, uint32_t(window) | 0x100);
    EXPECT_EQ(get.edx & 0xFFFF, 3u);
}

INSTANTIATE_TEST_SUITE_P(Windows, BankTest, ::testing::Values(VbeKind::Vbe12, VbeKind::Vbe12WindowB));

TEST_F(MachineTest, WindowRefusedInLinearMode) {
    PowerOn();
    ASSERT_EQ(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    EXPECT_NE(CallReal(0x10, 0x4F05, 0, 0, 1).eax & 0xFFFF, 0x004Fu);
}

TEST_F(MachineTest, FaultModeMissing) {
    MachineConfig config;
    config.faultModeMissing = true;
    PowerOn(config);
    Transfer t = AllocTransfer();
    ASSERT_EQ(CallReal(0x10, 0x4F00, 0, 0, 0, t.segment, 2).eax & 0xFFFF, 0x004Fu);
    std::vector<uint16_t> modes = ModeList(t.bytes + 2);
    EXPECT_EQ(std::find(modes.begin(), modes.end(), 0x111), modes.end());
    // An empty list would pass the check above without showing anything.
    EXPECT_FALSE(modes.empty());
    EXPECT_NE(ModeInfo(t, 0x111).eax & 0xFFFF, 0x004Fu);
}

TEST_F(MachineTest, FaultModeRefusedKeepsTheModeListedWithoutGraphicsBit) {
    MachineConfig config;
    config.faultModeRefused = true;
    PowerOn(config);
    Transfer t = AllocTransfer();
    ASSERT_EQ(CallReal(0x10, 0x4F00, 0, 0, 0, t.segment, 2).eax & 0xFFFF, 0x004Fu);
    std::vector<uint16_t> modes = ModeList(t.bytes + 2);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 0x111), modes.end());
    ASSERT_EQ(ModeInfo(t, 0x111).eax & 0xFFFF, 0x004Fu);
    // Bit 4 marks a graphics mode. The call itself succeeds and bits 0 and 1 stay set, so a
    // program notices only by testing this bit.
    EXPECT_EQ(Rd16(ModeBlock(t)) & 0x10, 0);
    EXPECT_EQ(Rd16(ModeBlock(t)) & 0x03, 0x03);
}

TEST_F(MachineTest, FaultSetMode) {
    MachineConfig config;
    config.faultSetMode = true;
    PowerOn(config);
    EXPECT_NE(CallReal(0x10, 0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    // A failed mode set must leave the text mode in place.
    EXPECT_EQ(CallReal(0x10, 0x4F03).ebx & 0xFFFF, 3u);
    EXPECT_EQ(CallReal(0x10, 0x4F02, 0x4101).eax & 0xFFFF, 0x004Fu);   // other modes still work
}

// An information block that would run past the first megabyte is not written.
TEST_F(MachineTest, InformationBlocksPastTheFirstMegabyteAreRefused) {
    PowerOn();
    // FFFF:0000 is address FFFF0h, the last 16 bytes of the first megabyte. The fill pattern shows
    // whether a refused call wrote there anyway.
    uint8_t* top = RealPtr(0xFFFF, 0);
    ASSERT_NE(top, nullptr);
    std::memset(top, 0x5A, 16);
    EXPECT_NE(CallReal(0x10, 0x4F00, 0, 0, 0, 0xFFFF, 0).eax & 0xFFFF, 0x004Fu);
    // FFF0:FF01 is FFF00h + FF01h = 10FE01h, already past the megabyte.
    EXPECT_NE(CallReal(0x10, 0x4F01, 0, 0x111, 0, 0xFFF0, 0xFF01).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(top[0], 0x5A);
    EXPECT_EQ(top[15], 0x5A);
    // Blocks that just fit are written.
    EXPECT_EQ(CallReal(0x10, 0x4F00, 0, 0, 0, 0xFFE0, 0).eax & 0xFFFF, 0x004Fu);
    // FFF00h plus the 256 bytes of a mode block is exactly 100000h; FFE0:0000 above leaves 512
    // bytes for the controller block.
    EXPECT_EQ(CallReal(0x10, 0x4F01, 0, 0x111, 0, 0xFFF0, 0).eax & 0xFFFF, 0x004Fu);
}
