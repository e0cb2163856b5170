// SPDX-License-Identifier: GPL-2.0-or-later
// The window's arithmetic and its screenshots, without a display: first sizes, where the screen
// is drawn, the pointer's way back, the pictures folder and files that never overwrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "screenshot.h"
#include "tests/support/files.h"
#include "window_geometry.h"

namespace fs = std::filesystem;

namespace {

using machine::Box;
using machine::Extent;

// Checks the window's pure arithmetic from tables and the screenshot code against a temporary home
// folder, neither needing a display. The geometry goes from the desktop's work area to a first
// window size, from an output size to the box the screen is drawn in, and from a point in that box
// back to the emulated screen. The screenshot cases share a fixture that redirects HOME and the
// XDG variables before each test and restores them afterwards. It is those variables that decide
// the folder when none is passed in.
TEST(WindowGeometry, FirstSizeFitsTheWorkAreaAndIsNeverBelow640x480) {
    struct Case {
        Extent area;
        int scale;
        Scaling scaling;
        Extent size;
    } cases[] = {
        {{1366, 768 - 48}, 0, Scaling::Sharp, {960, 720}},     // not only whole multiples
        {{1366, 768 - 48}, 0, Scaling::Integer, {640, 480}},
        {{1920, 1080 - 48}, 0, Scaling::Sharp, {1376, 1032}},
        {{1920, 1080 - 48}, 0, Scaling::Integer, {1280, 960}},
        {{1280, 1024 - 48}, 3, Scaling::Sharp, {1280, 960}},   // JQ_SCALE=3 that does not fit
        {{1280, 1024 - 48}, 3, Scaling::Integer, {1280, 960}},
        {{3840, 2160 - 48}, 3, Scaling::Sharp, {1920, 1440}},
        {{3840, 2160 - 48}, 1, Scaling::Sharp, {640, 480}},
        {{800, 600 - 48}, 0, Scaling::Sharp, {736, 552}},
        {{640, 480}, 0, Scaling::Sharp, {640, 480}},
        {{600, 400}, 0, Scaling::Sharp, {640, 480}},           // a tiny screen: 1x all the same
        {{0, 0}, 2, Scaling::Integer, {640, 480}},
    };
    // Scale 0 leaves the choice to the work area. For 1366 x 720, Sharp takes the largest 4:3
    // size, 720 * 4 / 3 = 960 wide, while Integer falls back to 1x because 2x needs 1280 x 960.
    // Scale 3 needs 1920 x 1440, so it is cut down on the 1280 x 976 area.
    for (const Case& c : cases) {
        Extent size = machine::FirstWindowSize(c.area, c.scale, c.scaling);
        EXPECT_EQ(size.w, c.size.w) << c.area.w << "x" << c.area.h << " scale " << c.scale;
        EXPECT_EQ(size.h, c.size.h) << c.area.w << "x" << c.area.h << " scale " << c.scale;
    }
}

TEST(WindowGeometry, TheScreenKeepsItsAspectCentredAndWholeMultiplesForInteger) {
    struct Case {
        Extent screen, output;
        Scaling scaling;
        Box box;
        // The whole-number factor that fits in the box, never below 1 even when the box is smaller
        // than the screen.
        int whole;
    } cases[] = {
        {{640, 480}, {640, 480}, Scaling::Sharp, {0, 0, 640, 480}, 1},
        {{640, 480}, {1366, 768}, Scaling::Sharp, {171, 0, 1024, 768}, 1},
        {{640, 480}, {1366, 768}, Scaling::Integer, {363, 144, 640, 480}, 1},
        {{640, 480}, {1920, 1080}, Scaling::Sharp, {240, 0, 1440, 1080}, 2},
        {{640, 480}, {1920, 1080}, Scaling::Integer, {320, 60, 1280, 960}, 2},
        {{640, 480}, {1280, 2000}, Scaling::Sharp, {0, 520, 1280, 960}, 2},   // tall: bars above and below
        {{640, 400}, {1280, 960}, Scaling::Sharp, {0, 80, 1280, 800}, 2},     // the text screen
        {{640, 480}, {320, 240}, Scaling::Sharp, {0, 0, 320, 240}, 1},        // smaller than 1x
        {{640, 480}, {320, 240}, Scaling::Integer, {-160, -120, 640, 480}, 1},
    };
    // In 1366 x 768, Sharp is limited by the height: 768 * 640 / 480 = 1024 wide, leaving (1366 -
    // 1024) / 2 = 171 on each side. Integer never goes below 1x, so a 320 x 240 output gives the
    // negative origin (320 - 640) / 2 = -160 and the edges are cropped.
    for (const Case& c : cases) {
        Box box = machine::ScreenBox(c.screen, c.output, c.scaling);
        std::string label = std::to_string(c.output.w) + "x" + std::to_string(c.output.h);
        EXPECT_EQ(box.x, c.box.x) << label;
        EXPECT_EQ(box.y, c.box.y) << label;
        EXPECT_EQ(box.w, c.box.w) << label;
        EXPECT_EQ(box.h, c.box.h) << label;
        EXPECT_EQ(machine::WholeFactor(c.screen, box), c.whole) << label;
    }
}

// A remembered window is used again only where it fits the work area with its frame.
TEST(WindowGeometry, ARememberedPlaceMustFitWithItsFrame) {
    const Box area{0, 24, 1366, 744};   // a panel above
    const machine::FrameSize frame{1, 20, 1, 5};
    struct Case {
        Box client;
        machine::FrameSize frame;
        bool fits;
    } cases[] = {
        {{1, 27, 988, 741}, {}, true},           // the frame not known yet: the client area alone
        {{1, 27, 988, 741}, frame, false},       // with it the title bar is under the panel
        {{1, 44, 988, 719}, frame, true},        // bottom 763 + 5
        {{0, 44, 800, 600}, frame, false},       // its left border off the screen
        {{565, 44, 800, 600}, frame, true},      // right border at 1366
        {{566, 44, 800, 600}, frame, false},
        {{100, 43, 800, 600}, frame, false},     // the title bar under the panel
        {{100, 100, 639, 480}, frame, false},    // smaller than the screen at 1x
        {{100, 100, 640, 479}, frame, false},
        {{-2000000000, 100, 640, 480}, {}, false},
        {{2000000000, 2000000000, 2000000000, 2000000000}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machine::FitsArea(c.client, area, c.frame), c.fits)
            << c.client.x << "," << c.client.y << " " << c.client.w << "x" << c.client.h << " frame " << c.frame.top;
}

// A point is taken relative to the box, scaled by 640 / 1024 = 0.625 and rounded down: x = 172
// gives 0.625, so 0, and x = 173 gives 1.25, so 1. Points outside the box are clamped to the
// nearest edge pixel.
TEST(WindowGeometry, OutputPointsToDriverPixels) {
    const Box box{171, 0, 1024, 768};   // 640 x 480 in a 1366 x 768 output
    struct Case {
        int x, y, driverX, driverY;
    } cases[] = {
        {171, 0, 0, 0}, {1194, 767, 639, 479}, {683, 384, 320, 240}, {0, 0, 0, 0},   // on the bars: the edge
        {1366, 900, 639, 479}, {172, 1, 0, 0}, {173, 2, 1, 1},
    };
    for (const Case& c : cases) {
        // -1 is no expected result, so an output left unset fails.
        int x = -1, y = -1;
        machine::OutputToDriver(box, c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.driverX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.driverY) << c.x << "," << c.y;
    }
}

// Gives each test a home folder of its own and puts the caller's environment back afterwards.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // The value is copied into a string because the setenv and unsetenv calls below may
            // invalidate getenv's pointer.
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        setenv("HOME", home_.Str().c_str(), 1);
        unsetenv("XDG_PICTURES_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Variables that were not set are removed, not set to "", since code reading them can tell the
    // two apart.
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        std::string value;
        // Tells an unset variable from an empty one; value is "" for both.
        bool set;
    };
    std::vector<Saved> saved_;
    testsupport::ScratchFolder home_{"jq-home-"};
};

// Walks up the order of precedence: the Pictures default under HOME, then user-dirs.dirs in
// .config, then the same file under XDG_CONFIG_HOME, then XDG_PICTURES_DIR itself. Each step adds
// a stronger source while the weaker ones stay in place.
TEST_F(ScreenshotTest, ThePicturesFolderAsTheDesktopNamesIt) {
    const std::string home = home_.Str();
    EXPECT_EQ(machine::ScreenshotFolder(), home + "/Pictures/Screenshots");
    fs::create_directories(home + "/.config");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // folder is asked for. $HOME inside the value has to be expanded.
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(machine::ScreenshotFolder(), home + "/Bilder/Screenshots");
    fs::create_directories(home + "/cfg");
    std::ofstream(home + "/cfg/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pics\"\n";
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    EXPECT_EQ(machine::ScreenshotFolder(), "/srv/pics/Screenshots");
    setenv("XDG_PICTURES_DIR", "/data/pictures", 1);
    EXPECT_EQ(machine::ScreenshotFolder(), "/data/pictures/Screenshots");
    setenv("XDG_PICTURES_DIR", "relative", 1);   // not a folder anyone can mean: ignored
    EXPECT_EQ(machine::ScreenshotFolder(), "/srv/pics/Screenshots");
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("HOME");
    // Without HOME the answer is empty, although XDG_CONFIG_HOME still leads to a file that names
    // an absolute folder.
    EXPECT_EQ(machine::ScreenshotFolder(), "");
}

// Numbered from 001; a name that is taken, by a file or a link to anywhere, is passed over and
// what it points at stays as it was.
TEST_F(ScreenshotTest, NewFilesOnlyNeverThroughALink) {
    const std::string folder = home_.File("Pictures/Screenshots");
    const uint32_t pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x808080};
    std::string error;
    // The folder does not exist yet; the first save creates it along with its parent.
    EXPECT_EQ(machine::SaveScreenshot(folder, "shot", pixels, 3, 2, &error), folder + "/shot-001.png") << error;
    std::ofstream(home_.File("target.txt")) << "keep me";
    fs::create_symlink(home_.File("target.txt"), folder + "/shot-002.png");
    // A dangling link: a check that follows links would report 003 as free, and writing to it
    // would create "nowhere".
    fs::create_symlink(home_.File("nowhere"), folder + "/shot-003.png");
    EXPECT_EQ(machine::SaveScreenshot(folder, "shot", pixels, 3, 2, &error), folder + "/shot-004.png") << error;
    EXPECT_EQ(testsupport::ReadText(home_.File("target.txt")), "keep me");
    EXPECT_FALSE(fs::exists(home_.File("nowhere")));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(testsupport::ReadPng(folder + "/shot-004.png", 3, &w, &h, &rgb));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // Pixels are 0x00RRGGBB, so the first two, red and green, read back as 255, 0, 0 and 0, 255,
    // 0.
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6), (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
    // A folder that cannot be made is said, and nothing is written.
    std::ofstream(home_.File("file")) << "x";
    // "file" is a regular file, so no folder can be made below it. The empty return value signals
    // the failure and error holds the reason.
    EXPECT_EQ(machine::SaveScreenshot(home_.File("file/sub"), "shot", pixels, 3, 2, &error), "");
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

}  // namespace
