// The reader in its window under Xvfb, driven by real X input from xdotool: what its host main
// asks of the window (title, screenshots, the wheel as page keys, closing as the confirmed exit)
// and what a person meets on a desktop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/files.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"

namespace e2e {
namespace {

using testsupport::ReadText;

// xvfb-run -a looks for a free display from -n on; test programs running side by side start apart.
std::string XvfbRun() { return "xvfb-run -a -n " + std::to_string(900 + getpid() % 800) + " "; }

bool HostTools() {
    return std::system("command -v xvfb-run xdotool xprop > /dev/null 2>&1") == 0 &&
           std::system((XvfbRun() + "true > /dev/null 2>&1").c_str()) == 0;
}

struct WindowRun {
    int status = -1;   // the reader's
    std::string out, err;
};

// Runs the reader with `args` in the issue's folder, in a window on a 1024 x 768 Xvfb screen, and
// `host` beside it: a shell script that finds the window as $w and drives it. The reader's run
// script (`script`) passes the setup screen; `settings` are more variables. The issue's folder is the pictures folder: screenshots go to
// its Screenshots.
WindowRun RunInWindow(const Issue& issue, const std::string& args, const std::string& host,
                      const std::string& script = "key Return Return\n", const std::string& settings = "") {
    const std::string dir = issue.dir();
    std::ofstream(dir + "/run.script") << script;
    // A shell starts background commands with SIGINT ignored; the reader gets it as from a terminal.
    std::ofstream(dir + "/host.sh") << "env --default-signal=INT \"$1\" " << args << " & p=$!\n"
                                    << "w=$(xdotool search --sync --name 'jqreader' | head -1)\n"
                                    << host << "wait $p; echo $? > status.txt\n";
    std::string command = "cd '" + dir + "' && env -u JQ_CLOCK -u JQ_VBE -u JQ_MOUSE -u JQ_WAV -u IMSSETUP "
                          "JQ_DISPLAY=window JQ_SCALE=1 JQ_SCRIPT=run.script SDL_AUDIODRIVER=dummy "
                          "XDG_PICTURES_DIR='" + dir + "' " + settings + " " +
                          "timeout 100 " + XvfbRun() + "-s '-screen 0 1024x768x24' sh host.sh '" + JQREADER_PATH +
                          "' > out.txt 2> err.txt";
    WindowRun r;
    if (std::system(command.c_str()) != 0) return r;
    std::string status = ReadText(dir + "/status.txt");
    r.status = status.empty() ? -1 : std::stoi(status);
    r.out = ReadText(dir + "/out.txt");
    r.err = ReadText(dir + "/err.txt");
    return r;
}

MainScreen SavedScreen(const std::string& path) {
    Shot shot;
    EXPECT_TRUE(shot.Load(path)) << path;
    return ReadMainScreen(shot);
}

TEST(ReaderWindow, TitleShotsWheelAndCloseAreTheReaders) {
    if (!HostTools()) GTEST_SKIP() << "no Xvfb, xdotool or xprop";
    Issue issue;
    // Closing the window is SIGTERM, which SDL turns into its quit event.
    WindowRun r = RunInWindow(issue, "nointro",
                              "xdotool getwindowname $w > title.txt\n"
                              "xprop -id $w _NET_WM_ICON | head -c 100 > icon.txt\n"
                              "sleep 2\n"
                              "xdotool key Print; sleep 0.3\n"
                              "xdotool mousemove --window $w 500 120 click 5; sleep 0.5\n"
                              "xdotool key Print; sleep 0.3\n"
                              "kill -TERM $p\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The issue's folder names the window, which has the reader's icon.
    EXPECT_EQ(ReadText(issue.dir() + "/title.txt"),
              std::filesystem::path(issue.dir()).filename().string() + " - jqreader\n");
    EXPECT_NE(ReadText(issue.dir() + "/icon.txt").find("Icon (64 x 64)"), std::string::npos)
        << ReadText(issue.dir() + "/icon.txt");
    EXPECT_NE(r.out.find(kClosingText), std::string::npos);
    EXPECT_NE(r.err.find("machine: screen saved as " + issue.dir() + "/Screenshots/jqreader-001.png\n"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("powered off"), std::string::npos) << r.err;
    const char* pages[] = {"1/2", "2/2"};   // the wheel turned down one page
    for (int n = 1; n <= 2; ++n) {
        MainScreen s = SavedScreen(issue.dir() + "/Screenshots/jqreader-00" + std::to_string(n) + ".png");
        EXPECT_TRUE(s.panel) << n;
        EXPECT_EQ(s.counter, pages[n - 1]) << n;
    }
}

// xdotool's click presses and releases at once, as a touchpad tap does: within one frame. Every
// one turns a page of a long main menu, and each panel button answers one.
TEST(ReaderWindow, EveryQuickClickCounts) {
    if (!HostTools()) GTEST_SKIP() << "no Xvfb, xdotool or xprop";
    Issue issue;
    std::vector<PageSource> pages;
    for (int i = 0; i < 30; ++i) pages.push_back({"a", {}});
    issue.Put(MAIN_MENU, DocumentBytes("M", pages));
    WindowRun r = RunInWindow(issue, "nointro",
                              "sleep 2\n"
                              "xdotool mousemove --window $w 500 300; sleep 0.2\n"
                              "for i in $(seq 20); do xdotool click 1; sleep 0.1; done\n"
                              "sleep 0.3; xdotool key Print\n"
                              "for at in '60 460' '200 418' '300 462' '560 440'; do\n"
                              "  xdotool mousemove --window $w $at click 1; sleep 0.3; xdotool key Print\n"
                              "done\n"
                              "kill -TERM $p\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Next page 20 times; Help; Back to where the menu was; Menu (page 1); Music.
    const char* where[] = {"M21/30", "H1/1", "M21/30", "M1/30", "U1/1"};
    for (int n = 1; n <= 5; ++n) {
        MainScreen s = SavedScreen(issue.dir() + "/Screenshots/jqreader-00" + std::to_string(n) + ".png");
        EXPECT_EQ(std::string(1, s.title ? s.title : '?') + s.counter, where[n - 1]) << n;
    }
}

// Closing the window, or SIGINT or SIGTERM, on any screen ends the reader as its own exit does:
// on the sound setup screen the sound kit's message, during the intro (which reads no keys for
// seconds) the closing text, status 0 each time and no power-off.
TEST(ReaderWindow, ClosingEndsCleanlyFromAnyScreen) {
    if (!HostTools()) GTEST_SKIP() << "no Xvfb, xdotool or xprop";
    struct Case {
        const char* signal;
        const char* script;   // the machine's: what has passed when the window closes
        const char* out;
    } cases[] = {
        {"TERM", "", "IMS initialization error.\n"},
        {"INT", "key Return Return\n", kClosingText},
        {"TERM", "key Return Return\n", kClosingText},
    };
    for (const Case& c : cases) {
        Issue issue;
        WindowRun r = RunInWindow(issue, "", std::string("sleep 1.5; kill -") + c.signal + " $p\n", c.script);
        EXPECT_EQ(r.status, 0) << c.signal << " " << c.script << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.signal << " " << c.script << r.out;
        EXPECT_EQ(r.err.find("powered off"), std::string::npos) << r.err;
    }
}

// A message the reader leaves on the text screen (here: no mouse) stays in the window for a
// moment, as on the PC, until a key ends it; and it is on the terminal as well.
TEST(ReaderWindow, AMessageStaysInTheWindowForAMoment) {
    if (!HostTools()) GTEST_SKIP() << "no Xvfb, xdotool or xprop";
    Issue issue;
    WindowRun r = RunInWindow(issue, "nointro",
                              "sleep 1.5; xdotool search --name 'jqreader' > still.txt\n"
                              "xdotool key space\n",
                              "key Return Return\n", "JQ_MOUSE=none");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" * Mouse not found... fatal error!\n"), std::string::npos) << r.out;
    EXPECT_FALSE(ReadText(issue.dir() + "/still.txt").empty());
}

}  // namespace
}  // namespace e2e
