// SPDX-License-Identifier: GPL-2.0-or-later
// The reader in its window on a private X display, driven by real X input from xdotool: what its
// host main asks of the window (title, screenshots, the wheel as page keys, closing as the
// confirmed exit) and what a person meets on a desktop. Every step waits for what the window
// shows, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/files.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"
#include "tests/support/x_desktop.h"

namespace e2e {
namespace {

using testsupport::ReadText;
using testsupport::WaitUntil;
using testsupport::XDesktop;
using testsupport::XGeometry;
using testsupport::XProgram;

class ReaderWindow : public ::testing::Test {
protected:
    // The reader with `args` in `dir`, in a window at scale 1 on a 1024 x 768 screen; its run
    // script (`script`) passes the setup screen; `settings` are more variables. The pictures
    // folder is `dir`: screenshots go to its Screenshots. False when the desktop lacks a tool
    // (the reason in why_: the test skips), and a failure besides when it would not start or no
    // window came.
    bool Start(const std::string& dir, const std::vector<std::string>& args, const std::string& script = "key Return Return\n",
               const std::map<std::string, std::string>& settings = {}) {
        reader_.reset();
        desktop_ = std::make_unique<XDesktop>("1024x768");
        if (!desktop_->Ready()) {
            why_ = desktop_->Why();
            if (!desktop_->Missing()) ADD_FAILURE() << why_;
            return false;
        }
        dir_ = dir;
        std::ofstream(dir + "/run.script") << script;
        std::map<std::string, std::string> env = {{"JQ_DISPLAY", "window"},         {"JQ_SCALE", "1"},
                                                  {"JQ_SCRIPT", "run.script"},       {"SDL_AUDIODRIVER", "dummy"},
                                                  {"XDG_PICTURES_DIR", dir},         {"XDG_STATE_HOME", dir + "/state"}};
        for (const auto& [name, value] : settings) env[name] = value;
        std::vector<std::string> argv = {JQREADER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        reader_ = desktop_->Start(argv, dir, env, {"JQ_CLOCK", "JQ_VBE", "JQ_MOUSE", "JQ_WAV", "IMSSETUP", "JQ_SCALING"});
        window_ = desktop_->FindWindow("jqreader");
        if (window_.empty()) ADD_FAILURE() << "no window came: " << reader_->Err();
        return !window_.empty();
    }
    void Xdotool(const std::string& command) { desktop_->Shell("xdotool " + command); }
    // What the window shows now: its 640 x 480 client area.
    Shot Screen() {
        Shot shot;
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        XGeometry g = desktop_->Geometry(window_);
        if (desktop_->DumpRoot(dir_ + "/root.xwd", &width, &height, &rgb)) shot.Take(rgb, width, height, g.x, g.y);
        return shot;
    }
    bool WaitForScreen(const std::function<bool(const Shot&)>& good) {
        return WaitUntil([&] { return good(Screen()); });
    }
    bool WaitForMain(const std::string& where = "") {
        return WaitForScreen([&](const Shot& s) {
            MainScreen m = ReadMainScreen(s);
            return m.panel && (where.empty() || std::string(1, m.title ? m.title : '?') + m.counter == where);
        });
    }
    bool Says(const std::string& text, bool err = false) {
        return WaitUntil([&] { return (err ? reader_->Err() : reader_->Out()).find(text) != std::string::npos; });
    }
    // PrintScreen, and its answer on standard error: screenshot number `n`.
    bool Print(int n) {
        Xdotool("key Print");
        return Says("machine: screen saved as " + Saved(n) + "\n", true);
    }
    std::string Saved(int n) const { return dir_ + "/Screenshots/jqreader-00" + std::to_string(n) + ".png"; }
    MainScreen SavedScreen(int n) {
        Shot shot;
        EXPECT_TRUE(shot.Load(Saved(n))) << Saved(n);
        return ReadMainScreen(shot);
    }

    std::unique_ptr<XDesktop> desktop_;
    std::unique_ptr<XProgram> reader_;
    std::string dir_, window_, why_;
};

// Any pixel of `colour` on the screen.
bool Shows(const Shot& shot, uint16_t colour) {
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2)
            if (shot.Is(x, y, colour)) return true;
    return false;
}

// The sound kit's setup screen, or any text: something lit on a text screen of 640 x 400 in
// the middle of the window.
bool ShowsText(const Shot& shot) {
    for (int y = 40; y < 440 && shot.height == 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (shot.Rgb(x, y) != 0) return true;
    return false;
}

TEST_F(ReaderWindow, TitleShotsWheelAndCloseAreTheReaders) {
    Issue issue;
    if (!Start(issue.dir(), {"nointro"})) GTEST_SKIP() << why_;
    // The issue's folder names the window, which has the reader's icon.
    const std::string title = std::filesystem::path(issue.dir()).filename().string() + " - jqreader";
    EXPECT_EQ(desktop_->Title(window_), title);
    std::string icon = desktop_->Shell("xprop -id " + window_ + " _NET_WM_ICON | head -c 100");
    EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon;
    ASSERT_TRUE(WaitForMain("M1/2"));
    ASSERT_TRUE(Print(1));
    // The title says so for a moment; the picture is the program's alone.
    EXPECT_TRUE(WaitUntil([&] { return desktop_->Title(window_) == "Screen saved as jqreader-001.png - " + title; }))
        << desktop_->Title(window_);
    EXPECT_TRUE(WaitUntil([&] { return desktop_->Title(window_) == title; })) << desktop_->Title(window_);
    Xdotool("mousemove --window " + window_ + " 500 120 click 5");   // the wheel turns a page down
    ASSERT_TRUE(WaitForMain("M2/2"));
    ASSERT_TRUE(Print(2));
    // Closing the window is SIGTERM, which SDL turns into its quit event.
    kill(reader_->Pid(), SIGTERM);
    EXPECT_EQ(reader_->Wait(), 0) << reader_->Err();
    EXPECT_NE(reader_->Out().find(kClosingText), std::string::npos);
    EXPECT_EQ(reader_->Err().find("powered off"), std::string::npos) << reader_->Err();
    const char* pages[] = {"1/2", "2/2"};
    for (int n = 1; n <= 2; ++n) {
        MainScreen s = SavedScreen(n);
        EXPECT_TRUE(s.panel) << n;
        EXPECT_EQ(s.counter, pages[n - 1]) << n;
    }
}

// xdotool's click presses and releases at once, as a touchpad tap does: within one frame. Every
// one turns a page of a long main menu, and each panel button answers one.
TEST_F(ReaderWindow, EveryQuickClickCounts) {
    Issue issue;
    std::vector<PageSource> pages;
    for (int i = 0; i < 30; ++i) pages.push_back({"a", {}});
    issue.Put(MAIN_MENU, DocumentBytes("M", pages));
    if (!Start(issue.dir(), {"nointro"})) GTEST_SKIP() << why_;
    ASSERT_TRUE(WaitForMain("M1/30"));
    Xdotool("mousemove --window " + window_ + " 500 300");
    desktop_->Shell("for i in $(seq 20); do xdotool click 1; sleep 0.1; done");
    // Next page 20 times; Help; Back to where the menu was; Menu (page 1); Music.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"", "M21/30"}, {"60 460", "H1/1"}, {"200 418", "M21/30"}, {"300 462", "M1/30"}, {"560 440", "U1/1"}};
    for (size_t n = 0; n < steps.size(); ++n) {
        if (!steps[n].first.empty()) Xdotool("mousemove --window " + window_ + " " + steps[n].first + " click 1");
        EXPECT_TRUE(WaitForMain(steps[n].second)) << n;
        ASSERT_TRUE(Print(int(n) + 1));
        MainScreen s = SavedScreen(int(n) + 1);
        EXPECT_EQ(std::string(1, s.title ? s.title : '?') + s.counter, steps[n].second) << n;
    }
    kill(reader_->Pid(), SIGTERM);
    EXPECT_EQ(reader_->Wait(), 0) << reader_->Err();
}

// Closing the window, SIGINT or SIGTERM, or another client destroying the window, on any
// screen, ends the reader as its own exit does: on the sound setup screen the sound kit's
// message, during the intro (which reads no keys for seconds) the closing text, status 0 each
// time and no power-off.
TEST_F(ReaderWindow, ClosingEndsCleanlyFromAnyScreen) {
    struct Case {
        const char* close;    // a signal, or an xdotool command on the window
        const char* script;   // the machine's: what has passed when the window closes
        const char* out;
    } cases[] = {
        {"TERM", "", "IMS initialization error.\n"},
        {"INT", "key Return Return\n", kClosingText},
        {"TERM", "key Return Return\n", kClosingText},
        {"windowclose", "key Return Return\n", kClosingText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.close) + " " + c.script);
        Issue issue;
        if (!Start(issue.dir(), {}, c.script)) GTEST_SKIP() << why_;
        // The setup screen, or the intro's first picture.
        if (*c.script == 0) EXPECT_TRUE(WaitForScreen(ShowsText));
        else EXPECT_TRUE(WaitForScreen([](const Shot& s) { return Shows(s, kTitle); }));
        if (std::string(c.close) == "TERM") kill(reader_->Pid(), SIGTERM);
        else if (std::string(c.close) == "INT") kill(reader_->Pid(), SIGINT);
        else Xdotool(std::string(c.close) + " " + window_);
        EXPECT_EQ(reader_->Wait(), 0) << reader_->Err();
        EXPECT_NE(reader_->Out().find(c.out), std::string::npos) << reader_->Out();
        EXPECT_EQ(reader_->Err().find("powered off"), std::string::npos) << reader_->Err();
        EXPECT_EQ(reader_->Err().find("X Error"), std::string::npos) << reader_->Err();
    }
}

// A message the reader leaves on the text screen (here: no mouse) stays in the window for a
// moment, as on the PC, until a key ends it; and it is on the terminal as well.
TEST_F(ReaderWindow, AMessageStaysInTheWindowForAMoment) {
    Issue issue;
    if (!Start(issue.dir(), {"nointro"}, "key Return Return\n", {{"JQ_MOUSE", "none"}})) GTEST_SKIP() << why_;
    ASSERT_TRUE(Says(" * Mouse not found... fatal error!\n"));
    EXPECT_FALSE(desktop_->FindWindow("jqreader", std::chrono::milliseconds(0)).empty());
    EXPECT_TRUE(WaitForScreen(ShowsText));
    Xdotool("key space");
    EXPECT_EQ(reader_->Wait(), 0) << reader_->Err();
}

// A damaged issue: the reader ends with status 1 once it cannot fetch its fonts, and what is
// wrong stays in the window as a closing text would, as well as on standard error.
TEST_F(ReaderWindow, ADamagedIssueSaysWhatIsWrongInTheWindow) {
    testsupport::ScratchFolder dir("jq-damaged-");
    std::ofstream(dir.File("june.dat")) << "A letter, not an issue.\n";
    if (!Start(dir.Str(), {"june.dat", "nointro"})) GTEST_SKIP() << why_;
    ASSERT_TRUE(Says(" is not an issue archive: its entry count ", true)) << reader_->Err();
    EXPECT_FALSE(desktop_->FindWindow("jqreader", std::chrono::milliseconds(0)).empty());
    // The report's lines from the top of the text screen (some rows of 16 pixels), and
    // nothing below them: no longer the setup screen shown before.
    int lastLit = -1;
    EXPECT_TRUE(WaitForScreen([&](const Shot& s) {
        lastLit = -1;
        for (int y = 40; y < 440 && s.height == 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (s.Rgb(x, y) != 0) lastLit = y - 40;
        return lastLit >= 2 * 16 && lastLit < 8 * 16;
    })) << "the last lit row: " << lastLit;
    Xdotool("key space");
    EXPECT_EQ(reader_->Wait(), 1) << reader_->Err();
    EXPECT_EQ(reader_->Out(), "");
    EXPECT_NE(reader_->Err().find("machine: the program ended with status 1; it could not open data\\font1.jqf\n"),
              std::string::npos)
        << reader_->Err();
}

}  // namespace
}  // namespace e2e
