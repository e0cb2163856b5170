// The probe program run as an executable: headless with scripts, and in a window under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <png.h>
#include <sstream>

#include "tests/support/files.h"
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;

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

// xvfb-run -a looks for a free display from -n on; tests running side by side start apart.
std::string XvfbRun() { return "xvfb-run -a -n " + std::to_string(100 + getpid() % 800) + " "; }

bool XvfbWorks() { return std::system((XvfbRun() + "true > /dev/null 2>&1").c_str()) == 0; }

// Closing the window (SDL turns SIGTERM into the same quit event) types the probe's close keys,
// Esc twice; a program that ignores them is powered off a second later. Without close keys the
// machine powers off at once.
TEST_F(ProbeTest, WindowCloseIsTwoEscKeysThenPowerOff) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0 || !XvfbWorks()) GTEST_SKIP() << "no Xvfb";
    const std::string run = "JQ_DISPLAY=window JQ_SCALE=1 SDL_AUDIODRIVER=dummy " + XvfbRun() + "sh -c '\"$0\" \"$1\" & p=$!; "
                            "sleep 1; kill -TERM $p; wait $p; echo $? > status.txt'";
    std::ofstream(dir_ / "script.txt") << "";
    auto probe = [&](const char* mode) {
        std::string command = "cd '" + dir_.string() + "' && env " + run + " '" + PROBE_PROGRAM + "' " + mode +
                              " > out.txt 2> err.txt";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return std::stoi(Slurp(dir_ / "status.txt"));
    };
    EXPECT_EQ(probe("listening"), 0);
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 27\n");
    EXPECT_EQ(probe("deaf"), 3);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("powered off: the program did not end within a second of the window closing"),
              std::string::npos);
    EXPECT_EQ(probe("bare"), 3);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("powered off: the window was closed"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\n");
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

// The window front end under Xvfb: a shot from the script, then Esc and a key end the probe.
TEST_F(ProbeTest, WindowUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run not installed";
    if (!XvfbWorks()) GTEST_SKIP() << "Xvfb cannot start";
    // Real clock: generous waits, so a late frame on a busy host still lands before the shot.
    int status = Run("wait 3\nmouse 20 30\nwait 30\nshot w.png\nkey Esc\nwait 2\nkey Return\n",
                     "JQ_DISPLAY=window JQ_SCALE=1 SDL_AUDIODRIVER=dummy " + XvfbRun() + "-s '-screen 0 1024x768x24'");
    ASSERT_EQ(status, 0) << Slurp(dir_ / "err.txt");
    Image w;
    ASSERT_TRUE(ReadPng(dir_ / "w.png", &w));
    ExpectPatternWithMarker(w, 20, 30, 0xFFFFFF);
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\ngot 27\nprobe \u25A0 done\nkey 13\n");
}

// The probe on an Xvfb screen of `screen` ("1280x960"), optionally with openbox managing it, and
// `host` beside it: a shell script that drives the window, found as $w. `geom NAME` in it
// writes the window's place and size (X Y W H) to NAME; xwd dumps the root window. The probe's
// status lands in status.txt, the time it ended (date +%s%N) in ended.txt. False when the run
// could not be made.
class DesktopTest : public ProbeTest {
protected:
    bool RunOnDesktop(const std::string& host, const std::string& screen, const std::string& settings, bool openbox) {
        std::ofstream(dir_ / "script.txt") << "";
        std::ofstream(dir_ / "host.sh")
            << "geom() { xwininfo -id $w | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
               "/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}' > \"$1\"; }\n"
            << (openbox ? "openbox > /dev/null 2>&1 & sleep 0.5\n" : "") << "\"$1\" & p=$!\n"
            << "w=$(xdotool search --sync --name machine_probe | head -1)\n"
               "sleep 0.5\n"
            << host << "wait $p; echo $? > status.txt; date +%s%N > ended.txt\n";
        std::string command = "cd '" + dir_.string() + "' && env JQ_DISPLAY=window SDL_AUDIODRIVER=dummy XDG_PICTURES_DIR='" +
                              dir_.string() + "' " + settings + " timeout 60 " + XvfbRun() + "-s '-screen 0 " + screen +
                              "x24' sh host.sh '" + PROBE_PROGRAM + "' > out.txt 2> err.txt";
        return std::system(command.c_str()) == 0;
    }
    std::vector<int> Geometry(const std::string& name) {
        std::istringstream in(Slurp(dir_ / name));
        std::vector<int> g(4, -1);
        in >> g[0] >> g[1] >> g[2] >> g[3];
        return g;
    }
    // The root window's dump.
    Image Root(const std::string& name) {
        Image image;
        EXPECT_TRUE(testsupport::ReadXwd((dir_ / name).string(), &image.width, &image.height, &image.rgb)) << name;
        return image;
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
    static bool Has(const char* tools) {
        return std::system(("command -v " + std::string(tools) + " > /dev/null 2>&1").c_str()) == 0 && XvfbWorks();
    }
};

// Host input in the window, driven by xdotool: the pointer mapped through a scale of 2, keys,
// the wheel as Up and Down, PrintScreen and Ctrl+F5 saving the screen (F5 with Ctrl is no key of
// the program's).
TEST_F(DesktopTest, HostInputInTheWindow) {
    if (!Has("xvfb-run xdotool xwininfo")) GTEST_SKIP() << "no Xvfb, xdotool or xwininfo";
    ASSERT_TRUE(RunOnDesktop("xdotool mousemove --window $w 400 200; sleep 0.3\n"
                             "xdotool key Print; sleep 0.3; xdotool key ctrl+F5; sleep 0.3\n"
                             "xdotool key a shift+b F2; sleep 0.2\n"
                             "xdotool click 4; sleep 0.1; xdotool click 5; sleep 0.2\n"
                             "xdotool key Escape; sleep 0.3; xdotool key Return; sleep 0.5; xdotool key space\n",
                             "1600x1200", "JQ_SCALE=2", false))
        << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Slurp(dir_ / "status.txt"), "0\n");
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "probe \u25A0 start\ngot 97\ngot 66\ngot 0\ngot 60\ngot 0\ngot 72\ngot 0\ngot 80\n"
                                       "got 27\nprobe \u25A0 done\nkey 13\n");
    for (const char* name : {"probe-001.png", "probe-002.png"}) {
        std::string path = (dir_ / "Screenshots" / name).string();
        EXPECT_NE(Slurp(dir_ / "err.txt").find("machine: screen saved as " + path + "\n"), std::string::npos) << name;
        Image saved;
        ASSERT_TRUE(ReadPng(path, &saved)) << name;
        ExpectPatternWithMarker(saved, 200, 100, 0xFFFFFF);
    }
}

// Alt+Enter covers the display, with a window manager or without one, and the pointer is where
// the marker is drawn; Alt+Enter again puts the window back as it was, the pointer still right.
// The screen is 1280 x 960, so that full screen is exactly 2x, sharp as it is.
TEST_F(DesktopTest, FullScreenCoversTheDisplayAndThePointerFollows) {
    if (!Has("xvfb-run xdotool xwininfo xwd")) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    for (bool openbox : {false, true}) {
        if (openbox && !Has("openbox")) continue;
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        // The sleeps leave the window manager and the reader time to follow on a loaded machine.
        ASSERT_TRUE(RunOnDesktop("geom before.txt\n"
                                 "xdotool key alt+Return; sleep 2\n"
                                 "xdotool mousemove 600 400; sleep 1; xwd -root -silent > full.xwd\n"
                                 "xdotool key alt+Return; sleep 2\n"
                                 "geom after.txt\n"
                                 "xdotool mousemove --window $w 100 60; sleep 1; xwd -root -silent > back.xwd\n"
                                 "xdotool key Escape; sleep 0.3; xdotool key Return; sleep 0.5; xdotool key space\n",
                                 "1280x960", "JQ_SCALE=1", openbox))
            << Slurp(dir_ / "err.txt");
        EXPECT_EQ(Slurp(dir_ / "status.txt"), "0\n") << Slurp(dir_ / "err.txt");
        EXPECT_EQ(PatternMisses(Root("full.xwd"), 0, 0, 2, 300, 200, 0xFFFFFF), 0);
        std::vector<int> before = Geometry("before.txt"), after = Geometry("after.txt");
        EXPECT_EQ(after, before);
        EXPECT_EQ(after[2], 640);
        EXPECT_EQ(after[3], 480);
        EXPECT_EQ(PatternMisses(Root("back.xwd"), after[0], after[1], 1, 100, 60, 0xFFFFFF), 0);
    }
}

// The first size: the largest that fits the screen with the window's frame when no scale is
// asked for, at most what fits when one is; never off the screen.
TEST_F(DesktopTest, TheFirstWindowFitsTheScreen) {
    if (!Has("xvfb-run xdotool xwininfo")) GTEST_SKIP() << "no Xvfb, xdotool or xwininfo";
    struct Case {
        const char* screen;
        const char* settings;
        int screenW, screenH;
        int minW;   // at least this wide
    } cases[] = {
        {"1366x768", "", 1366, 768, 900},
        {"1280x1024", "JQ_SCALE=3", 1280, 1024, 1200},
        {"1280x1024", "JQ_SCALE=3 JQ_SCALING=integer", 1280, 1024, 640},
        {"1920x1080", "JQ_SCALE=1", 1920, 1080, 640},
    };
    for (bool openbox : {false, true}) {
        if (openbox && !Has("openbox")) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + " " + c.settings + (openbox ? " openbox" : ""));
            ASSERT_TRUE(RunOnDesktop("sleep 1; geom first.txt\nxdotool key Escape; sleep 0.3; xdotool key Return\n"
                                     "sleep 0.5; xdotool key space\n",
                                     c.screen, c.settings, openbox))
                << Slurp(dir_ / "err.txt");
            std::vector<int> g = Geometry("first.txt");
            EXPECT_GE(g[0], 0);
            EXPECT_GE(g[1], 0);
            EXPECT_LE(g[0] + g[2], c.screenW);
            EXPECT_LE(g[1] + g[3], c.screenH);
            EXPECT_GE(g[2], c.minW);
            EXPECT_EQ(g[2] * 3, g[3] * 4);
            if (std::string(c.settings).find("integer") != std::string::npos) {
                EXPECT_EQ(g[2] % 640, 0);
            }
        }
    }
}

// Nobody can make the window smaller than 640 x 480, with a window manager or without one.
TEST_F(DesktopTest, NoSmallerThan640x480) {
    if (!Has("xvfb-run xdotool xwininfo")) GTEST_SKIP() << "no Xvfb, xdotool or xwininfo";
    for (bool openbox : {false, true}) {
        if (openbox && !Has("openbox")) continue;
        SCOPED_TRACE(openbox ? "openbox" : "no window manager");
        ASSERT_TRUE(RunOnDesktop("xdotool windowsize $w 120 90; sleep 1; geom small.txt\n"
                                 "xdotool windowsize $w 900 500; sleep 1; geom wide.txt\n"
                                 "xdotool key Escape; sleep 0.3; xdotool key Return; sleep 0.5; xdotool key space\n",
                                 "1280x1024", "JQ_SCALE=1", openbox))
            << Slurp(dir_ / "err.txt");
        std::vector<int> small = Geometry("small.txt"), wide = Geometry("wide.txt");
        EXPECT_EQ(small[2], 640);
        EXPECT_EQ(small[3], 480);
        EXPECT_EQ(wide[2], 900);
        EXPECT_EQ(wide[3], 500);
    }
}

// The text screen the program leaves stays in the window for a moment, until a key here.
TEST_F(DesktopTest, TheLastTextScreenStaysUntilAKey) {
    if (!Has("xvfb-run xdotool xwininfo xwd")) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    ASSERT_TRUE(RunOnDesktop("geom window.txt\n"
                             "xdotool key Escape; sleep 0.3; xdotool key Return; sleep 1\n"
                             "xdotool search --name machine_probe > still.txt; xwd -root -silent > last.xwd\n"
                             "date +%s%N > key.txt; xdotool key space\n",
                             "1024x768", "JQ_SCALE=1", false))
        << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Slurp(dir_ / "status.txt"), "0\n");
    EXPECT_FALSE(Slurp(dir_ / "still.txt").empty());
    // "probe ■ done" in grey on the first text row: at 1x the text screen's own pixels, 40 rows
    // down in the 640 x 480 window.
    std::vector<int> g = Geometry("window.txt");
    Image last = Root("last.xwd");
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12 * 8; ++x) lit += last.At(g[0] + x, g[1] + 40 + y) == 0xAAAAAA;
    EXPECT_GT(lit, 100);
    // The key, not the four seconds, ended it.
    EXPECT_LT(std::stoll(Slurp(dir_ / "ended.txt")) - std::stoll(Slurp(dir_ / "key.txt")), 3000000000LL);
}
