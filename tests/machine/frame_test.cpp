// SPDX-License-Identifier: GPL-2.0-or-later
// The screen as the host takes it: every change the program writes reaches the host's copy,
// whether through a linear frame buffer or through either bank window, and nothing else does.
#include "tests/machine/machine_fixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "frame.h"

namespace {

constexpr uint32_t kScreenBytes = 640 * 480 * 2;

struct ModeCase {
    const char* name;
    VbeKind vbe;
};
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class HostScreenTest : public MachineTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    // Mode 0x111 the way this card offers it: through the frame buffer, else through a window.
    void SetUp() override {
        MachineConfig config;
        config.vbe = GetParam().vbe;
        PowerOn(config);
        linear_ = config.vbe == VbeKind::Vbe20;
        window_ = config.vbe == VbeKind::Vbe12WindowB ? 1 : 0;
        ASSERT_EQ(CallReal(0x10, 0x4F02, linear_ ? 0x4111 : 0x0111).eax & 0xFFFF, 0x004Fu);
        if (linear_) {
            DpmiRegs m;
            m.eax = 0x0800;
            m.ebx = 0xE000;
            m.ecx = 0;
            m.esi = kScreenBytes >> 16;
            m.edi = kScreenBytes & 0xFFFF;
            Int31(&m);
            ASSERT_EQ(m.carry, 0u);
            lfb_ = LinearPtr((m.ebx & 0xFFFF) << 16 | (m.ecx & 0xFFFF), kScreenBytes);
            ASSERT_NE(lfb_, nullptr);
        }
        image_.resize(kScreenBytes / 2);
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = uint16_t(i * 2654435761u >> 7);
    }

    // The whole screen copied to video memory, as the program does every frame.
    void CopyScreen() {
        const auto* from = reinterpret_cast<const uint8_t*>(image_.data());
        if (linear_) {
            std::memcpy(lfb_, from, kScreenBytes);
            return;
        }
        for (uint32_t position = 0; position * 65536 < kScreenBytes; ++position) {
            ASSERT_EQ(CallReal(0x10, 0x4F05, uint32_t(window_), 0, position).eax & 0xFFFF, 0x004Fu);
            std::memcpy(RealPtr(0xA000, 0), from + position * 65536, std::min<uint32_t>(65536, kScreenBytes - position * 65536));
        }
    }

    static uint32_t Rgb(uint16_t v) {
        uint32_t out;
        machine::ConvertRgb565(&v, &out, 1);
        return out;
    }

    bool linear_ = false;
    int window_ = 0;
    uint8_t* lfb_ = nullptr;
    std::vector<uint16_t> image_;
};

// One pixel changed in each row in turn, the whole screen copied each time: each change shows,
// as that row alone; a frame copied again unchanged shows nothing new.
TEST_P(HostScreenTest, AOnePixelChangeInAnyRowReachesTheHost) {
    machine::HostScreen screen;
    CopyScreen();
    ASSERT_TRUE(machine::UpdateHostScreen(&screen));
    ASSERT_EQ(screen.pixels.size(), image_.size());
    EXPECT_EQ(screen.pixels[1000], Rgb(image_[1000]));
    int missed = 0;
    for (int row = 0; row < 480; ++row) {
        const size_t at = size_t(row) * 640 + size_t(row * 37 % 640);
        image_[at] ^= 0x0821;
        CopyScreen();
        screen.dirtyTop = screen.dirtyBottom = 0;
        const bool changed = machine::UpdateHostScreen(&screen);
        if (!changed || screen.dirtyTop != row || screen.dirtyBottom != row + 1 || screen.pixels[at] != Rgb(image_[at])) {
            ++missed;
            ADD_FAILURE() << "row " << row << ": changed " << changed << ", band " << screen.dirtyTop << "-"
                          << screen.dirtyBottom;
        }
        CopyScreen();
        EXPECT_FALSE(machine::UpdateHostScreen(&screen)) << "row " << row;
        if (missed > 3) break;
    }
}

class WindowHostScreenTest : public HostScreenTest {};

// A change still in the window, not yet flushed by a move of the window, shows as well.
TEST_P(WindowHostScreenTest, AChangeStillInTheWindowShows) {
    machine::HostScreen screen;
    CopyScreen();   // leaves the window on the last block: rows 460 to 479
    ASSERT_TRUE(machine::UpdateHostScreen(&screen));
    const uint32_t offset = 470 * 1280 + 2 * 100 - 9 * 65536;
    RealPtr(0xA000, 0)[offset] ^= 0xFF;
    screen.dirtyTop = screen.dirtyBottom = 0;
    ASSERT_TRUE(machine::UpdateHostScreen(&screen));
    EXPECT_EQ(screen.dirtyTop, 470);
    EXPECT_EQ(screen.dirtyBottom, 471);
    EXPECT_FALSE(machine::UpdateHostScreen(&screen));
}

// A mode set clears video memory: the host's copy follows, even when the program copies
// nothing afterwards.
TEST_P(HostScreenTest, AModeSetShows) {
    machine::HostScreen screen;
    CopyScreen();
    ASSERT_TRUE(machine::UpdateHostScreen(&screen));
    ASSERT_EQ(CallReal(0x10, 0x4F02, linear_ ? 0x4111 : 0x0111).eax & 0xFFFF, 0x004Fu);
    ASSERT_TRUE(machine::UpdateHostScreen(&screen));
    EXPECT_EQ(screen.pixels[640 * 479 + 639], 0u);
    EXPECT_EQ(screen.pixels[0], 0u);
}

std::string Name(const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; }

const ModeCase kWindowA{"WindowA", VbeKind::Vbe12}, kWindowB{"WindowB", VbeKind::Vbe12WindowB};
INSTANTIATE_TEST_SUITE_P(Modes, HostScreenTest,
                         ::testing::Values(ModeCase{"FrameBuffer", VbeKind::Vbe20}, kWindowA, kWindowB), Name);
INSTANTIATE_TEST_SUITE_P(Modes, WindowHostScreenTest, ::testing::Values(kWindowA, kWindowB), Name);

}  // namespace
