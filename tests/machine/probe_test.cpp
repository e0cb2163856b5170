// SPDX-License-Identifier: GPL-2.0-or-later
// The probe program run as an executable: headless with scripts, and in a window under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <png.h>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/x_desktop.h"

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::ToString;
using testsupport::WaitUntil;
using testsupport::XDesktop;
using testsupport::XGeometry;
using testsupport::XProgram;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

bool ReadPng(const fs::path& path, Image* image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image->width = int(png.width);
    image->height = int(png.height);
    image->rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t Widen(uint16_t v) {
    uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint16_t Pattern(int x, int y) {
    return uint16_t((x * 31 / 639) << 11 | (y * 63 / 479) << 5 | ((x + y) & 31));
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("machine_probe_");
        dir_ = scratch_->Path();
    }
    void TearDown() override { scratch_.reset(); }
    // Runs the probe in dir_ with the script and settings; returns its exit status.
    int Run(const std::string& script, const std::string& settings) {
        std::ofstream(dir_ / "script.txt") << script;
        std::string command = "cd '" + dir_.string() + "' && env JQ_SCRIPT=script.txt " + settings + " '" +
                              PROBE_PROGRAM + "' > out.txt 2> err.txt";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void ExpectPatternWithMarker(const Image& image, int mx, int my, uint32_t marker) {
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool onMarker = x >= mx && x < mx + 8 && y >= my && y < my + 8;
                uint32_t want = onMarker ? marker : Widen(Pattern(x, y));
                if (image.At(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << image.At(x, y)
                                  << " != " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path dir_;
};

const char* kScript =
    "wait 3\n"
    "mouse 100 50\n"
    "wait 2\n"
    "shot a.png\n"
    "down left\n"
    "mouse 700 200   # clamped to 618\n"
    "wait 2\n"
    "shot b.png\n"
    "up left\n"
    "key Esc\n"
    "wait 2\n"
    "screen text.txt\n"
    "shot text.png\n"
    "key F5\n";

}  // namespace

class ProbeKindTest : public ProbeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProbeKindTest, ShotsShowThePatternAndTheMouse) {
    ASSERT_EQ(Run(kScript, std::string("JQ_DISPLAY=headless JQ_VBE=") + GetParam()), 0) << Slurp(dir_ / "err.txt");
    Image a, b, text;
    ASSERT_TRUE(ReadPng(dir_ / "a.png", &a));
    ExpectPatternWithMarker(a, 100, 50, 0xFFFFFF);
    ASSERT_TRUE(ReadPng(dir_ / "b.png", &b));
    ExpectPatternWithMarker(b, 618, 200, 0xFF0000);
    // Back in text mode: the screen and its rendering with the 8 x 16 font.
    std::string screen = Slurp(dir_ / "text.txt");
    EXPECT_EQ(screen, "probe \u25A0 done\n" + std::string(24, '\n'));
    ASSERT_TRUE(ReadPng(dir_ / "text.png", &text));
    EXPECT_EQ(text.width, 640);
    EXPECT_EQ(text.height, 400);
    int lit = 0, litBelow = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v = text.At(x, y);
            EXPECT_TRUE(v == 0 || v == 0xAAAAAA) << x << "," << y;
            (y < 16 ? lit : litBelow) += v != 0;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(litBelow, 0);
    // The F5 key arrived as 0 and then its scan code; the console is UTF-8.
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 0\n");
}

INSTANTIATE_TEST_SUITE_P(Vbe, ProbeKindTest, ::testing::Values("2.0", "1.2", "1.2b"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return "V" + n;
                         });

TEST_F(ProbeTest, SameScriptSameShots) {
    const char* script = "sleep 37\nmouse 3 4\nwait 5\nshot 1.png\nsleep 123\nmouse 400 300\nwait 3\nshot 2.png\nkey Esc Esc\n";
    ASSERT_EQ(Run(script, "JQ_DISPLAY=headless"), 0);
    std::string first1 = Slurp(dir_ / "1.png"), first2 = Slurp(dir_ / "2.png");
    ASSERT_EQ(Run(script, "JQ_DISPLAY=headless"), 0);
    EXPECT_FALSE(first1.empty());
    EXPECT_TRUE(Slurp(dir_ / "1.png") == first1);
    EXPECT_TRUE(Slurp(dir_ / "2.png") == first2);
    EXPECT_TRUE(first1 != first2);   // the pointer moved in between
}

TEST_F(ProbeTest, BadSettingsAndShotPathsStopWithStatus2) {
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_VBE=3.0"), 2);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("JQ_VBE"), std::string::npos);
    EXPECT_EQ(Run("", "JQ_DISPLAY=tv"), 2);
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_SCALE=9"), 2);
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_SCALING=smooth"), 2);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("JQ_SCALING: unknown value 'smooth' (use sharp or integer)"), std::string::npos);
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_CLOCK=fast"), 2);
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_MOUSE=maybe"), 2);
    EXPECT_EQ(Run("wait 2\nshot no/such/dir/x.png\n", "JQ_DISPLAY=headless"), 2);
    EXPECT_EQ(Slurp(dir_ / "err.txt").rfind("script:2: cannot write no/such/dir/x.png", 0), 0u);
}

TEST_F(ProbeTest, HeadlessPowerOffAfterTheScript) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("wait 60\n", "JQ_DISPLAY=headless"), 3);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("powered off"), std::string::npos);
    // 11 s of machine time on the virtual clock take well under a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ProbeTest, NoMouseDriver) {
    EXPECT_EQ(Run("", "JQ_DISPLAY=headless JQ_MOUSE=none"), 1);
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\nprobe: no mouse\n");
}

// The probe in its window on a private X display, driven by X input as a person would; every
// step waits for what the display or the probe shows, never for a fixed time.
class DesktopTest : public ProbeTest {
protected:
    // Starts the probe (with `args`) on a desktop of `screen`, openbox managing it when asked;
    // false when the desktop lacks a tool (the reason in why_: the test skips), and a failure
    // besides when the desktop would not start or no window came.
    bool Start(const std::string& screen, bool openbox, const std::map<std::string, std::string>& settings = {},
               const std::vector<std::string>& args = {}, const std::string& script = "",
               const std::string& title = "machine_probe") {
        probe_.reset();
        desktop_ = std::make_unique<XDesktop>(screen, openbox);
        if (!desktop_->Ready()) {
            why_ = desktop_->Why();
            if (!desktop_->Missing()) ADD_FAILURE() << why_;
            return false;
        }
        std::ofstream(dir_ / "script.txt") << script;
        // A state folder of its own for each run, unless the test keeps one.
        std::string state = state_.empty() ? (dir_ / ("state-" + std::to_string(++runs_))).string() : state_;
        std::map<std::string, std::string> env = {{"JQ_DISPLAY", "window"},
                                                  {"JQ_SCRIPT", "script.txt"},
                                                  {"SDL_AUDIODRIVER", "dummy"},
                                                  {"XDG_PICTURES_DIR", dir_.string()},
                                                  {"XDG_STATE_HOME", state}};
        for (const auto& [name, value] : settings) env[name] = value;
        std::vector<std::string> argv = {PROBE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        probe_ = desktop_->Start(argv, dir_.string(), env, {"JQ_SCALE", "JQ_SCALING", "JQ_CLOCK", "JQ_VBE", "JQ_MOUSE"});
        window_ = desktop_->FindWindow(title);
        if (window_.empty()) ADD_FAILURE() << "no window came: " << probe_->Err();
        return !window_.empty();
    }
    void Key(const std::string& keys) { desktop_->Shell("xdotool key " + keys); }
    void Xdotool(const std::string& command) { desktop_->Shell("xdotool " + command); }
    // Waits until the probe has printed `text`.
    bool Says(const std::string& text) {
        return WaitUntil([&] { return probe_->Out().find(text) != std::string::npos; });
    }
    // Esc leaves the pattern, Return the text screen, a space the last screen: status 0.
    void Finish() {
        Key("Escape");
        EXPECT_TRUE(Says("probe \u25A0 done\n")) << probe_->Out();
        Key("Return");
        EXPECT_TRUE(Says("key 13\n")) << probe_->Out();
        Key("space");
        EXPECT_EQ(probe_->Wait(), 0) << probe_->Err();
    }
    Image Root() {
        Image image;
        EXPECT_TRUE(desktop_->DumpRoot((dir_ / "root.xwd").string(), &image.width, &image.height, &image.rgb));
        return image;
    }
    // Waits until the display shows the probe's pattern magnified `k` times at (x0, y0) with its
    // pointer marker at driver pixel (mx, my); the pixels that still differ.
    int WaitForPattern(int x0, int y0, int k, int mx, int my, uint32_t marker) {
        int misses = -1;
        WaitUntil([&] { return (misses = PatternMisses(Root(), x0, y0, k, mx, my, marker)) == 0; });
        return misses;
    }
    // The probe's pattern magnified `k` times at (x0, y0) of `image`, with its 8 x 8 pointer marker at
    // driver pixel (mx, my); the count of pixels that differ.
    int PatternMisses(const Image& image, int x0, int y0, int k, int mx, int my, uint32_t marker) {
        int misses = 0;
        for (int y = 0; y < 480 * k; ++y)
            for (int x = 0; x < 640 * k; ++x) {
                int sx = x / k, sy = y / k;
                bool onMarker = sx >= mx && sx < mx + 8 && sy >= my && sy < my + 8;
                uint32_t want = onMarker ? marker : Widen(Pattern(sx, sy));
                if (x0 + x >= image.width || y0 + y >= image.height || image.At(x0 + x, y0 + y) != want) ++misses;
            }
        return misses;
    }
    // Where the window stands once it is placed: centred in the work area with its frame, as
    // the window manager reports both (none: the whole screen, no frame).
    bool Centred(const XGeometry& g) {
        std::istringstream area(desktop_->Shell("xprop -root _NET_WORKAREA | tr -c '0-9\\n' ' '"));
        int ax = 0, ay = 0, aw = 0, ah = 0;
        if (!(area >> ax >> ay >> aw >> ah)) {
            std::istringstream size(desktop_->Shell("xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}'"));
            size >> aw >> ah;
        }
        std::istringstream frame(desktop_->Shell("xprop -id " + window_ + " _NET_FRAME_EXTENTS | tr -c '0-9\\n' ' '"));
        int left = 0, right = 0, top = 0, bottom = 0;
        if (!(frame >> left >> right >> top >> bottom) && desktop_->Shell("xprop -root _NET_SUPPORTING_WM_CHECK")
                                                                .find("window id") != std::string::npos)
            return false;   // a window manager that has not framed it yet
        int gapLeft = g.x - left - ax, gapRight = ax + aw - (g.x + g.w + right);
        int gapTop = g.y - top - ay, gapBottom = ay + ah - (g.y + g.h + bottom);
        return g.w > 0 && std::abs(gapLeft - gapRight) <= 1 && std::abs(gapTop - gapBottom) <= 1;
    }
    XGeometry Placed() {
        return desktop_->WaitForGeometry(window_, [&](const XGeometry& g) { return Centred(g); });
    }

    std::unique_ptr<XDesktop> desktop_;
    std::unique_ptr<XProgram> probe_;
    std::string window_, why_;
    std::string state_;   // XDG_STATE_HOME for every run; empty: a new one for each
    int runs_ = 0;
};

// Host input in the window, driven by xdotool: the pointer mapped through a scale of 2, keys,
// the wheel as Up and Down, PrintScreen and Ctrl+F5 saving the screen (F5 with Ctrl is no key of
// the program's).
TEST_F(DesktopTest, HostInputInTheWindow) {
    if (!Start("1600x1200", false, {{"JQ_SCALE", "2"}})) GTEST_SKIP() << why_;
    XGeometry g = desktop_->Geometry(window_);
    Xdotool("mousemove --window " + window_ + " 400 200");
    EXPECT_EQ(WaitForPattern(g.x, g.y, 2, 200, 100, 0xFFFFFF), 0);
    Key("Print");
    Key("ctrl+F5");
    Key("a shift+b F2");
    EXPECT_TRUE(Says("got 97\ngot 66\ngot 0\ngot 60\n")) << probe_->Out();
    Xdotool("click 4");
    EXPECT_TRUE(Says("got 0\ngot 72\n")) << probe_->Out();
    Xdotool("click 5");
    EXPECT_TRUE(Says("got 0\ngot 80\n")) << probe_->Out();
    Finish();
    EXPECT_EQ(probe_->Out(), "probe \u25A0 start\ngot 97\ngot 66\ngot 0\ngot 60\ngot 0\ngot 72\ngot 0\ngot 80\n"
                             "got 27\nprobe \u25A0 done\nkey 13\n");
    for (const char* name : {"probe-001.png", "probe-002.png"}) {
        std::string path = (dir_ / "Screenshots" / name).string();
        EXPECT_NE(probe_->Err().find("machine: screen saved as " + path + "\n"), std::string::npos) << name;
        Image saved;
        ASSERT_TRUE(ReadPng(path, &saved)) << name;
        ExpectPatternWithMarker(saved, 200, 100, 0xFFFFFF);
    }
}

// Alt+Enter covers the display, with a window manager or without one, and the pointer is where
// the marker is drawn; Alt+Enter again puts the window back as it was, the pointer still right.
// The screen is 1280 x 960, so that full screen is exactly 2x, sharp as it is.
TEST_F(DesktopTest, FullScreenCoversTheDisplayAndThePointerFollows) {
    for (bool openbox : {false, true}) {
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        if (!Start("1280x960", openbox, {{"JQ_SCALE", "1"}})) {
            if (openbox) continue;
            GTEST_SKIP() << why_;
        }
        XGeometry before = Placed();
        EXPECT_TRUE(Centred(before)) << ToString(before);
        EXPECT_EQ(before.w, 640);
        EXPECT_EQ(before.h, 480);
        Key("alt+Return");
        XGeometry full = desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g == XGeometry{0, 0, 1280, 960}; });
        EXPECT_EQ(full, (XGeometry{0, 0, 1280, 960})) << ToString(full);
        Xdotool("mousemove 600 400");
        EXPECT_EQ(WaitForPattern(0, 0, 2, 300, 200, 0xFFFFFF), 0);
        Key("alt+Return");
        XGeometry after = desktop_->WaitForGeometry(window_, [&](const XGeometry& g) { return g == before; });
        EXPECT_EQ(after, before) << ToString(after) << " after " << ToString(before);
        Xdotool("mousemove --window " + window_ + " 100 60");
        EXPECT_EQ(WaitForPattern(after.x, after.y, 1, 100, 60, 0xFFFFFF), 0);
        Finish();
        EXPECT_EQ(probe_->Err().find("X Error"), std::string::npos) << probe_->Err();
    }
}

// Started full screen, Alt+Enter gives the window a windowed start would have had, there and
// at each later toggle.
TEST_F(DesktopTest, LeavingAFullScreenStartGivesTheWindowedStartsWindow) {
    for (bool openbox : {false, true}) {
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        if (!Start("1366x768", openbox)) {
            if (openbox) continue;
            GTEST_SKIP() << why_;
        }
        XGeometry windowed = Placed();
        Finish();
        ASSERT_TRUE(Start("1366x768", openbox, {{"JQ_DISPLAY", "fullscreen"}}));
        desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g == XGeometry{0, 0, 1366, 768}; });
        // Not at once: a person gives Alt+Enter a while after the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int toggle = 0; toggle < 2; ++toggle) {
            Key("alt+Return");
            XGeometry back = desktop_->WaitForGeometry(window_, [&](const XGeometry& g) { return g == windowed; });
            EXPECT_EQ(back, windowed) << toggle << ": " << ToString(back) << ", not " << ToString(windowed);
            Key("alt+Return");
            desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g == XGeometry{0, 0, 1366, 768}; });
        }
        Finish();
    }
}

// The window starts where the last one was left, when that still fits the screen with its
// frame and no scale is asked for; else where a first window goes. What is kept is one line
// in the XDG state folder, and a file that is not ours there is ignored.
TEST_F(DesktopTest, TheWindowStartsWhereTheLastOneWasLeft) {
    for (bool openbox : {false, true}) {
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        state_ = (dir_ / (openbox ? "kept-openbox" : "kept")).string();
        const std::string kept = state_ + "/machine_probe/window";
        if (!Start("1280x1024", openbox)) {
            if (openbox) continue;
            GTEST_SKIP() << why_;
        }
        Placed();
        Xdotool("windowsize " + window_ + " 800 600");
        desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g.w == 800 && g.h == 600; });
        Xdotool("windowmove " + window_ + " 300 200");
        XGeometry left = desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g.w == 800 && g.x > 250; });
        Finish();
        EXPECT_EQ(ReadText(kept), "window " + std::to_string(left.x) + " " + std::to_string(left.y) + " 800 600\n");
        // There again, and kept again as it was.
        ASSERT_TRUE(Start("1280x1024", openbox));
        XGeometry again = desktop_->WaitForGeometry(window_, [&](const XGeometry& g) { return g == left; });
        EXPECT_EQ(again, left) << ToString(again) << ", not " << ToString(left);
        Finish();
        // A smaller screen leaves no room for the place kept; JQ_SCALE asks for a size of its own.
        for (const auto& [screen, settings] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
                 {"1024x768", {}}, {"1280x1024", {{"JQ_SCALE", "1"}}}}) {
            ASSERT_TRUE(Start(screen, openbox, settings)) << screen;
            XGeometry fresh = Placed();
            EXPECT_TRUE(Centred(fresh)) << screen << " " << ToString(fresh);
            EXPECT_NE(fresh.w, 800) << screen << " " << ToString(fresh);
            Finish();
        }
        for (const char* junk : {"window 1 2 3\n", "window 0 0 999999999 600\n", "", "\x01\x02", "window 1 2 3 4 5\n"}) {
            std::ofstream(kept) << junk;
            ASSERT_TRUE(Start("1280x1024", openbox));
            XGeometry fresh = Placed();
            EXPECT_TRUE(Centred(fresh)) << junk << " " << ToString(fresh);
            Finish();
        }
    }
    state_.clear();
}

// The first size: the largest that fits the screen with the window's frame when no scale is
// asked for, at most what fits when one is; never off the screen.
TEST_F(DesktopTest, TheFirstWindowFitsTheScreen) {
    struct Case {
        const char* screen;
        std::map<std::string, std::string> settings;
        int screenW, screenH;
        int minW;   // at least this wide
    } cases[] = {
        {"1366x768", {}, 1366, 768, 900},
        {"1280x1024", {{"JQ_SCALE", "3"}}, 1280, 1024, 1200},
        {"1280x1024", {{"JQ_SCALE", "3"}, {"JQ_SCALING", "integer"}}, 1280, 1024, 640},
        {"1920x1080", {{"JQ_SCALE", "1"}}, 1920, 1080, 640},
    };
    for (bool openbox : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + " " + (c.settings.count("JQ_SCALING") ? "integer " : "") +
                         (openbox ? "openbox" : ""));
            if (!Start(c.screen, openbox, c.settings)) {
                if (openbox) break;
                GTEST_SKIP() << why_;
            }
            XGeometry g = Placed();
            EXPECT_TRUE(Centred(g)) << ToString(g);
            EXPECT_GE(g.x, 0);
            EXPECT_GE(g.y, 0);
            EXPECT_LE(g.x + g.w, c.screenW);
            EXPECT_LE(g.y + g.h, c.screenH);
            EXPECT_GE(g.w, c.minW);
            EXPECT_EQ(g.w * 3, g.h * 4);
            if (c.settings.count("JQ_SCALING")) {
                EXPECT_EQ(g.w % 640, 0);
            }
            Finish();
        }
    }
}

// Nobody can make the window smaller than 640 x 480, with a window manager or without one. A
// key after each request is a barrier: by the time the probe has it, the request has been seen.
TEST_F(DesktopTest, NoSmallerThan640x480) {
    for (bool openbox : {false, true}) {
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        if (!Start("1280x1024", openbox, {{"JQ_SCALE", "1"}})) {
            if (openbox) continue;
            GTEST_SKIP() << why_;
        }
        Placed();
        Xdotool("windowsize " + window_ + " 120 90");
        Key("a");
        EXPECT_TRUE(Says("got 97\n"));
        XGeometry small = desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g.w == 640 && g.h == 480; });
        EXPECT_EQ(small.w, 640);
        EXPECT_EQ(small.h, 480);
        Xdotool("windowsize " + window_ + " 900 500");
        XGeometry wide = desktop_->WaitForGeometry(window_, [](const XGeometry& g) { return g.w == 900 && g.h == 500; });
        EXPECT_EQ(wide.w, 900);
        EXPECT_EQ(wide.h, 500);
        Finish();
    }
}

// The text screen the program leaves stays in the window (here for up to a minute) until a key.
TEST_F(DesktopTest, TheLastTextScreenStaysUntilAKey) {
    if (!Start("1024x768", false, {{"JQ_SCALE", "1"}}, {"listening", "linger"})) GTEST_SKIP() << why_;
    XGeometry g = desktop_->Geometry(window_);
    Key("Escape");
    ASSERT_TRUE(Says("probe \u25A0 done\n"));
    Key("Return");
    ASSERT_TRUE(Says("key 13\n"));
    // "probe ■ done" in grey on the first text row: at 1x the text screen's own pixels, 40 rows
    // down in the 640 x 480 window.
    int lit = 0;
    WaitUntil([&] {
        Image last = Root();
        lit = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12 * 8; ++x) lit += last.At(g.x + x, g.y + 40 + y) == 0xAAAAAA;
        return lit > 100;
    });
    EXPECT_GT(lit, 100);
    EXPECT_TRUE(probe_->Running());
    EXPECT_FALSE(desktop_->FindWindow("machine_probe", std::chrono::milliseconds(0)).empty());
    // The key, not the minute, ends it.
    Key("space");
    EXPECT_EQ(probe_->Wait(std::chrono::seconds(30)), 0);
}

// Closing the window (SDL turns SIGTERM into the same quit event) types the probe's close keys,
// Esc twice; a program that ignores them is powered off a second later. Without close keys the
// machine powers off at once. A window that another client destroys is closed the same way.
TEST_F(DesktopTest, WindowCloseIsTwoEscKeysThenPowerOff) {
    struct Case {
        const char* mode;
        const char* close;   // "TERM", or an xdotool command on the window
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"listening", "TERM", 0, "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 27\n", ""},
        {"deaf", "TERM", 3, "probe \u25A0 start\n",
         "powered off: the program did not end within a second of the window closing"},
        {"bare", "TERM", 3, "probe \u25A0 start\n", "powered off: the window was closed"},
        {"listening", "windowclose", 0, "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 27\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.close);
        // The bare machine's window has the machine's own name.
        const char* title = std::string(c.mode) == "bare" ? "machine" : "machine_probe";
        if (!Start("1024x768", false, {{"JQ_SCALE", "1"}}, {c.mode}, "", title)) GTEST_SKIP() << why_;
        ASSERT_TRUE(Says("probe \u25A0 start\n"));
        if (std::string(c.close) == "TERM") kill(probe_->Pid(), SIGTERM);
        else Xdotool(std::string(c.close) + " " + window_);
        EXPECT_EQ(probe_->Wait(), c.status) << probe_->Err();
        EXPECT_EQ(probe_->Out(), c.out);
        EXPECT_NE(probe_->Err().find(c.err), std::string::npos) << probe_->Err();
        EXPECT_EQ(probe_->Err().find("X Error"), std::string::npos) << probe_->Err();
    }
}

// A window that no display shows is refused, unless SDL was asked for such a driver.
TEST_F(ProbeTest, NoDisplayNoWindow) {
    const std::string end = "wait 3\nkey Esc\nwait 2\nkey Return\n";
    const std::string window = "JQ_DISPLAY=window SDL_AUDIODRIVER=dummy ";
    EXPECT_EQ(Run(end, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + window + "timeout 20"), 2);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY"),
              std::string::npos) << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "");   // the program never started
    // SDL's try at an X display that is not there leaves memory in libdbus: not the machine's leak.
    EXPECT_EQ(Run(end, "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:none LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS
                       " " + window + "timeout 20"),
              2);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("cannot open a window"), std::string::npos) << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Run(end, "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " + window + "timeout 20"), 0)
        << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 13\n");
}

// The window front end with the real clock, driven by its script alone: a shot, then Esc and a
// key end the probe. The script's waits are generous, so that a late frame still lands before
// the shot on a busy host.
TEST_F(DesktopTest, WindowDrivenByItsScript) {
    if (!Start("1024x768", false, {{"JQ_SCALE", "1"}}, {},
               "wait 3\nmouse 20 30\nwait 120\nshot w.png\nkey Esc\nwait 2\nkey Return\n"))
        GTEST_SKIP() << why_;
    ASSERT_TRUE(Says("key 13\n"));
    Key("space");
    ASSERT_EQ(probe_->Wait(), 0) << probe_->Err();
    Image w;
    ASSERT_TRUE(ReadPng(dir_ / "w.png", &w));
    ExpectPatternWithMarker(w, 20, 30, 0xFFFFFF);
    EXPECT_EQ(probe_->Out(), "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 13\n");
}
