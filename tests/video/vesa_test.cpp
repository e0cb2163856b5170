// SPDX-License-Identifier: GPL-2.0-or-later
// The display's life cycle against the machine's VBE BIOS in each of its configurations.
#include <cstring>
#include <string>
#include <vector>

#include "machine/memory.h"
#include "machine/runtime.h"
#include "tests/video/machine_fixture.h"
#include "video/video.h"

#include "dpmi_host.h"

namespace {

// Runs the display against a simulated machine whose video BIOS and faults are chosen per test,
// and checks both the reported state and the machine behind it. One parameterised suite follows a
// successful start through drawing to the return to text mode; the other expects a message and
// nothing left behind. The remaining tests cover repeated and early calls, first through CVideo
// and then directly on the VESA layer beneath it. PowerOn comes before the display is used, and
// the layer's state is read through VesaGetState instead of through the CVideo object.
struct PathCase {
    const char* name;
    VbeKind vbe;
    int32_t access;
    int32_t window;
    uint16_t biosMode;   // 4F03h: bit 14 when the frame buffer was requested
    int32_t versionMajor, versionMinor;
};

class VesaPath : public MachineTest, public ::testing::WithParamInterface<PathCase> {};

// A full-screen picture in which every pixel differs from its neighbours and from 0.
Picture* FullScreenPattern() {
    Picture* p = PictureAlloc(640, 480);
    // Setting bit 0 keeps a pixel from being 0 even where the sum passes 65535 and the cast wraps
    // it, so a pixel that was never copied shows up in the comparison. Row 0 starts 1, 7, 15 and
    // row 1 starts with 131.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            PicturePixels(p)[y * 640 + x] = static_cast<uint16_t>((x * 7 + y * 131) | 1);
    return p;
}

TEST_P(VesaPath, SetsModeAndCopiesWholeScreen) {
    const PathCase& c = GetParam();
    MachineConfig config;
    config.vbe = c.vbe;
    PowerOn(config);

    CVideo video;
    int ok = 0;
    // A successful start prints nothing. ok begins at 0, so the 1 has to come from Init.
    EXPECT_EQ(Console([&] { ok = video.Init(); }), "");
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(video.displayMode.mode, 0x111);
    EXPECT_EQ(video.displayMode.xResolution, 640);
    EXPECT_EQ(video.displayMode.yResolution, 480);
    EXPECT_EQ(video.displayMode.bitsPerPixel, 16);
    EXPECT_EQ(video.displayMode.lineWidth, 640);
    // 640 x 480 pixels of two bytes each; lineWidth above counts pixels, not bytes.
    EXPECT_EQ(video.displayMode.bufferBytes, 614400);
    EXPECT_EQ(video.dirty.count, -1);
    // Half of the screen's 307200 pixels.
    EXPECT_EQ(video.dirty.areaBudget, 153600);

    const VesaState& s = VesaGetState();
    EXPECT_EQ(s.info.versionMajor, c.versionMajor);
    EXPECT_EQ(s.info.versionMinor, c.versionMinor);
    ASSERT_NE(s.info.oemString, nullptr);
    EXPECT_STREQ(s.info.oemString, "JQ Machine VGA BIOS");
    EXPECT_EQ(s.info.memoryKB, 2048);
    // Mode 3 is the text mode in force before Init and the one Close has to bring back below.
    EXPECT_EQ(s.previousMode, 3);
    EXPECT_EQ(s.currentMode, 0x111);
    EXPECT_EQ(s.access, c.access);
    // On the linear path the BIOS reports 4111h, which is 111h with bit 14 (4000h) set, while the
    // layer's own currentMode stays 111h.
    EXPECT_EQ(Int10(0x4F03).ebx & 0xFFFF, c.biosMode);
    if (c.access == VESA_ACCESS_LINEAR) {
        // Mapped with exactly bytesPerLine x yResolution bytes.
        EXPECT_NE(LinearPtr(s.linearAddress, 614400), nullptr);
        EXPECT_EQ(LinearPtr(s.linearAddress, 614401), nullptr);
    } else {
        EXPECT_EQ(s.window, c.window);
        EXPECT_EQ(s.windowAddress, 0xA0000u);
        EXPECT_EQ(s.windowSizeKB, 64);
        EXPECT_EQ(s.windowGranularityKB, 64);
    }

    Picture* pattern = FullScreenPattern();
    video.AddSprite(pattern, 0, 0, 0, SPRITE_VISIBLE);
    video.Present();
    machine::VideoFlushWindow();
    EXPECT_EQ(std::memcmp(machine::VideoMemory(), PicturePixels(pattern), 614400), 0);
    if (c.access == VESA_ACCESS_WINDOW) {
        // Ten window positions, 0 to 9, for a 640 x 480 screen with 64 KB windows.
        const RealModeRegs r = Int10(0x4F05, 0x0100 | static_cast<uint32_t>(c.window));
        EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
        EXPECT_EQ(r.edx & 0xFFFF, 9u);
    }
    video.Close();
    EXPECT_EQ(machine::VideoMode(), 3);
    PictureFree(pattern);
}

// The linear case's window number is not read, because the window checks run only for windowed
// access. The lambda turns the case name into the test's suffix, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bios, VesaPath,
    ::testing::Values(PathCase{"Linear", VbeKind::Vbe20, VESA_ACCESS_LINEAR, 0, 0x4111, 2, 0},
                      PathCase{"WindowA", VbeKind::Vbe12, VESA_ACCESS_WINDOW, 0, 0x0111, 1, 2},
                      PathCase{"WindowB", VbeKind::Vbe12WindowB, VESA_ACCESS_WINDOW, 1, 0x0111, 1, 2}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    MachineConfig config;
    const char* message;   // after " \xFE "
};

// The fault is a pointer to one of the bool members of MachineConfig, so a case switches on at
// most one fault. Without it only the BIOS kind differs from the default machine.
MachineConfig With(VbeKind vbe, bool MachineConfig::*fault = nullptr) {
    MachineConfig c;
    c.vbe = vbe;
    if (fault) c.*fault = true;
    return c;
}

class VesaFailure : public MachineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VesaFailure, ReportsAndLeavesTextMode) {
    const FailureCase& c = GetParam();
    PowerOn(c.config);
    CVideo video;
    // Starts at 1 so that the expected 0 proves Init wrote its result.
    int ok = 1;
    const std::string out = Console([&] { ok = video.Init(); });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(out, std::string(" ") + kSquare + " " + c.message + "\n");
    EXPECT_EQ(video.initialised, 0);
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_EQ(VesaGetState().ready, 0);
    EXPECT_EQ(VesaGetState().access, VESA_ACCESS_NONE);
    // Holds for late failures too: one that comes after the transfer block was allocated has to
    // give it back.
    EXPECT_EQ(machine::DpmiBlocksInUse(), 0);
    video.Close();
}

// The mapping fault is paired with Vbe20, which takes the linear path, and the granularity fault
// with Vbe12, which takes the windowed one. The text is compared whole, so a changed message must
// be changed here as well.
INSTANTIATE_TEST_SUITE_P(
    Bios, VesaFailure,
    ::testing::Values(
        FailureCase{"TooOld", With(VbeKind::Vbe11),
                    "VESA driver too old. Please install VESA 1.2 or later."},
        FailureCase{"NoVbe", With(VbeKind::None),
                    "Can't find VESA driver. Please install VESA 1.2 or later."},
        FailureCase{"ModeMissing", With(VbeKind::Vbe20, &MachineConfig::faultModeMissing),
                    "Mode VESA 0x0111 not avaiable."},
        FailureCase{"ModeRefused", With(VbeKind::Vbe20, &MachineConfig::faultModeRefused),
                    "Mode VESA 0x0111 not avaiable."},
        FailureCase{"SetModeFails", With(VbeKind::Vbe12, &MachineConfig::faultSetMode),
                    "VESA error. Can't set supported video mode."},
        FailureCase{"NoGranularity", With(VbeKind::Vbe12, &MachineConfig::faultNoGranularity),
                    "VESA error. Can't set supported video mode."},
        FailureCase{"NoLowMemory", With(VbeKind::Vbe20, &MachineConfig::faultDosMemory),
                    "Vesa init error: Can't allocate low memory!"},
        FailureCase{"MappingFails", With(VbeKind::Vbe20, &MachineConfig::faultMapping),
                    "DPMI critical error! Can't get physical address mapping."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

using VesaLifeCycle = MachineTest;

TEST_F(VesaLifeCycle, InitTwiceSetsTheModeOnce) {
    PowerOn();
    CVideo video;
    ASSERT_EQ(video.Init(), 1);
    Picture* dot = PictureAlloc(1, 1);
    PicturePixels(dot)[0] = 0x1234;
    video.AddSprite(dot, 10, 20, 0, SPRITE_VISIBLE);
    video.Present();
    // Proves that the pixel reached the screen; without this the check after the second Init could
    // not tell a kept screen from one never drawn.
    ASSERT_EQ(ScreenPixel(10, 20), 0x1234);
    int ok = 0;
    EXPECT_EQ(Console([&] { ok = video.Init(); }), "");
    EXPECT_EQ(ok, 1);
    // The second Init also keeps the sprite list.
    EXPECT_EQ(video.spriteCount, 1);
    EXPECT_EQ(ScreenPixel(10, 20), 0x1234);   // a second mode set would have cleared it
    video.Close();
    PictureFree(dot);
}

TEST_F(VesaLifeCycle, CloseTwiceAndBeforeInit) {
    PowerOn();
    CVideo video;
    video.Close();
    EXPECT_EQ(machine::VideoMode(), 3);
    ASSERT_EQ(video.Init(), 1);
    // Saved now because the mapping is probed again after Close, by its old address.
    const uint32_t linear = VesaGetState().linearAddress;
    // The address has to resolve here, or the null expected after Close would prove nothing.
    ASSERT_NE(LinearPtr(linear, 1), nullptr);
    video.Close();
    EXPECT_EQ(video.initialised, 0);
    EXPECT_EQ(video.backBuffer, nullptr);
    EXPECT_EQ(video.sprites, nullptr);
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_EQ(Int10(0x4F03).ebx & 0xFFFF, 3u);
    EXPECT_EQ(LinearPtr(linear, 1), nullptr);    // mapping given back
    EXPECT_EQ(machine::DpmiBlocksInUse(), 0);    // transfer block given back
    EXPECT_EQ(VesaGetState().ready, 0);
    video.Close();
    EXPECT_EQ(machine::VideoMode(), 3);
    // A new Init starts again from detection.
    ASSERT_EQ(video.Init(), 1);
    EXPECT_EQ(machine::VideoMode(), 0x111);
}

TEST_F(VesaLifeCycle, CopyScreenNeedsAReadyLayer) {
    PowerOn();
    // Every byte is ABh, so a copied 16-bit pixel reads ABABh.
    std::vector<uint8_t> screen(614400, 0xAB);
    VesaCopyScreen(screen.data());   // not ready: nothing happens
    VesaClose();                     // not ready: nothing happens
    ASSERT_EQ(VesaDetect(), 1);
    ASSERT_EQ(VesaDetect(), 1);      // already ready
    // Two successful detections hold one block between them; the second must not allocate another.
    EXPECT_EQ(machine::DpmiBlocksInUse(), 1);
    VesaCopyScreen(screen.data());   // no mode set through the layer: access 0
    EXPECT_EQ(ScreenPixel(0, 0), 0);
    DisplayMode mode{};
    std::string out = Console([&] { EXPECT_EQ(VesaSetMode(0x222, 1, &mode), 0); });
    EXPECT_EQ(out, std::string(" ") + kSquare + " Mode VESA 0x0222 not avaiable.\n");
    ASSERT_EQ(VesaSetMode(0x111, 1, &mode), 1);
    // With a mode of the layer in force, refusals are silent.
    out = Console([&] { EXPECT_EQ(VesaSetMode(0x222, 1, &mode), 0); });
    EXPECT_EQ(out, "");
    VesaCopyScreen(screen.data());
    // The last pixel of the screen, so the copy ran to its end.
    EXPECT_EQ(ScreenPixel(639, 479), 0xABAB);
    // Setting the mode again keeps video memory with clear 0 and maps the buffer anew.
    ASSERT_EQ(VesaSetMode(0x111, 0, &mode), 1);
    EXPECT_EQ(ScreenPixel(639, 479), 0xABAB);
    EXPECT_EQ(mode.lineWidth, 640);
    VesaClose();
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_EQ(machine::DpmiBlocksInUse(), 0);
}

}  // namespace
