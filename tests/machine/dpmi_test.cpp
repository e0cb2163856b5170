// SPDX-License-Identifier: GPL-2.0-or-later
// The DPMI host: the register image, DOS memory, physical mappings.
#include "tests/machine/machine_fixture.h"

#include <cstddef>

// Drives the DPMI host the way a program does: a test fills a DpmiRegs, passes it to Int31, then
// reads the carry and result registers back from the same struct. Addresses that come back are
// checked through RealPtr and LinearPtr, which give nullptr for a range that is not there. Blocks
// and mappings are also released again, to show that the release takes effect. The layout test
// needs no machine; the others power one on first.
TEST(RealModeRegsLayout, FiftyBytesInDpmiOrder) {
    EXPECT_EQ(sizeof(RealModeRegs), 50u);
    EXPECT_EQ(offsetof(RealModeRegs, edi), 0x00u);
    EXPECT_EQ(offsetof(RealModeRegs, esi), 0x04u);
    EXPECT_EQ(offsetof(RealModeRegs, ebp), 0x08u);
    EXPECT_EQ(offsetof(RealModeRegs, ebx), 0x10u);
    EXPECT_EQ(offsetof(RealModeRegs, edx), 0x14u);
    EXPECT_EQ(offsetof(RealModeRegs, ecx), 0x18u);
    EXPECT_EQ(offsetof(RealModeRegs, eax), 0x1Cu);
    EXPECT_EQ(offsetof(RealModeRegs, flags), 0x20u);
    EXPECT_EQ(offsetof(RealModeRegs, es), 0x22u);
    EXPECT_EQ(offsetof(RealModeRegs, ds), 0x24u);
    EXPECT_EQ(offsetof(RealModeRegs, fs), 0x26u);
    EXPECT_EQ(offsetof(RealModeRegs, gs), 0x28u);
    EXPECT_EQ(offsetof(RealModeRegs, ip), 0x2Au);
    EXPECT_EQ(offsetof(RealModeRegs, cs), 0x2Cu);
    EXPECT_EQ(offsetof(RealModeRegs, sp), 0x2Eu);
    EXPECT_EQ(offsetof(RealModeRegs, ss), 0x30u);
}

TEST_F(MachineTest, RealPtrIsSegmentTimesSixteen) {
    PowerOn();
    EXPECT_EQ(RealPtr(0x1234, 0x0005), LinearPtr(0x12345, 1));
    EXPECT_EQ(RealPtr(0xFFFF, 0x000F), LinearPtr(0xFFFFF, 1));
    EXPECT_EQ(RealPtr(0xFFFF, 0x0010), nullptr);   // past the first megabyte
    // The length counts as well as the start: 0xFFFFF is the last byte of the first megabyte, so a
    // second byte falls outside.
    EXPECT_EQ(LinearPtr(0xFFFFF, 2), nullptr);
    EXPECT_EQ(LinearPtr(0xE0000000u, 4), nullptr);   // not mapped yet
}

TEST_F(MachineTest, DosMemoryBlocksDoNotOverlapAndFreeBySelector) {
    PowerOn();
    DpmiRegs a;
    // Function 0x0100 takes a size in 16-byte paragraphs in BX, here 129 * 16 = 2064 bytes, and
    // returns the segment in AX and the selector in DX.
    a.eax = 0x0100;
    a.ebx = 129;
    Int31(&a);
    ASSERT_EQ(a.carry, 0u);
    DpmiRegs b;
    b.eax = 0x0100;
    b.ebx = 16;
    Int31(&b);
    ASSERT_EQ(b.carry, 0u);
    uint16_t segA = uint16_t(a.eax), segB = uint16_t(b.eax);
    EXPECT_NE(uint16_t(a.edx), uint16_t(b.edx));
    // Either block may come first; segments and sizes both count paragraphs, so they add directly.
    EXPECT_TRUE(segB >= segA + 129 || segA >= segB + 16);
    EXPECT_LT(uint32_t(segA) * 16 + 129 * 16, 0xA0000u);
    // The block is ordinary conventional memory.
    RealPtr(segA, 0)[0] = 0x5A;
    EXPECT_EQ(*LinearPtr(uint32_t(segA) * 16, 2064), 0x5A);

    DpmiRegs f;
    f.eax = 0x0101;
    f.edx = a.edx & 0xFFFF;
    Int31(&f);
    EXPECT_EQ(f.carry, 0u);
    Int31(&f);   // the same selector again
    EXPECT_EQ(f.carry, 1u);

    DpmiRegs huge;
    huge.eax = 0x0100;
    // 0xFFFF paragraphs are 1,048,560 bytes, more than the 655,360 below 0xA0000, so this request
    // can't fit.
    huge.ebx = 0xFFFF;
    Int31(&huge);
    EXPECT_EQ(huge.carry, 1u);
    EXPECT_EQ(huge.eax & 0xFFFF, 0x0008u);
    EXPECT_GT(huge.ebx & 0xFFFF, 129u);   // the largest block that would fit
}

TEST_F(MachineTest, DosMemoryFault) {
    MachineConfig config;
    config.faultDosMemory = true;
    PowerOn(config);
    DpmiRegs a;
    a.eax = 0x0100;
    a.ebx = 129;
    Int31(&a);
    EXPECT_EQ(a.carry, 1u);
}

struct MapCase {
    const char* name;
    VbeKind vbe;
    bool fault;
    uint32_t physical, bytes;
    bool mapped;
};

class MappingTest : public MachineTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MappingTest, MapsOnlyTheFrameBuffer) {
    const MapCase& c = GetParam();
    MachineConfig config;
    config.vbe = c.vbe;
    config.faultMapping = c.fault;
    PowerOn(config);
    DpmiRegs m;
    m.eax = 0x0800;
    // Both 32-bit values travel as 16-bit halves, the address in BX:CX and the size in SI:DI:
    // 614400 is 0x96000, so SI is 9 and DI 0x6000.
    m.ebx = c.physical >> 16;
    m.ecx = c.physical & 0xFFFF;
    m.esi = c.bytes >> 16;
    m.edi = c.bytes & 0xFFFF;
    Int31(&m);
    EXPECT_EQ(m.carry, c.mapped ? 0u : 1u);
    if (!c.mapped) return;
    uint32_t linear = (m.ebx & 0xFFFF) << 16 | (m.ecx & 0xFFFF);
    EXPECT_NE(LinearPtr(linear, c.bytes), nullptr);
    // One byte more must fail, which pins the mapping to exactly the size requested.
    EXPECT_EQ(LinearPtr(linear, c.bytes + 1), nullptr);
    DpmiRegs f;
    f.eax = 0x0801;
    f.ebx = linear >> 16;
    f.ecx = linear & 0xFFFF;
    Int31(&f);
    EXPECT_EQ(f.carry, 0u);
    EXPECT_EQ(LinearPtr(linear, 4), nullptr);
}

// PastVideoMemory starts 1 MB above the frame buffer's base and asks for 2 MB, so its end, not its
// start, gets it refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MappingTest,
    ::testing::Values(MapCase{"Lfb", VbeKind::Vbe20, false, 0xE0000000u, 614400, true},
                      MapCase{"Fault", VbeKind::Vbe20, true, 0xE0000000u, 614400, false},
                      MapCase{"NoLfbOnBankedCard", VbeKind::Vbe12, false, 0xE0000000u, 614400, false},
                      MapCase{"PastVideoMemory", VbeKind::Vbe20, false, 0xE0100000u, 0x200000, false},
                      MapCase{"OtherAddress", VbeKind::Vbe20, false, 0xD0000000u, 4096, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, UnknownFunctionsAndInterruptsSetCarry) {
    PowerOn();
    DpmiRegs d;
    d.eax = 0x0501;
    Int31(&d);
    EXPECT_EQ(d.carry, 1u);
    RealModeRegs r{};
    DpmiRegs s;
    // Function 0x0300 simulates the real-mode interrupt in BL; the refusal shows in the carry of
    // the DpmiRegs, not in the flags of r.
    s.eax = 0x0300;
    s.ebx = 0x21;
    s.esEdi = &r;
    Int31(&s);
    EXPECT_EQ(s.carry, 1u);
}
