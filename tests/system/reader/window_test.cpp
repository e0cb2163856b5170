// The reader in its window under Xvfb, driven by xdotool: what its host main asks of the
// window (title, screenshot names, the wheel as page keys, closing as the confirmed exit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"

namespace e2e {
namespace {

// xvfb-run -a looks for a free display from -n on; test programs running side by side start apart.
std::string XvfbRun() { return "xvfb-run -a -n " + std::to_string(900 + getpid() % 800) + " "; }

bool HostTools() {
    return std::system("command -v xvfb-run xdotool > /dev/null 2>&1") == 0 &&
           std::system((XvfbRun() + "true > /dev/null 2>&1").c_str()) == 0;
}

TEST(ReaderWindow, TitleShotsWheelAndCloseAreTheReaders) {
    if (!HostTools()) GTEST_SKIP() << "no Xvfb or xdotool";
    Issue issue;
    const std::string dir = issue.dir();
    std::ofstream(dir + "/run.script") << "key Return Return\n";
    // The title is searched exactly; closing the window is SIGTERM, which SDL turns into its quit event.
    std::ofstream(dir + "/host.sh") << "\"$1\" nointro & p=$!\n"
                                       "w=$(xdotool search --sync --name '^jqreader$' | head -1)\n"
                                       "sleep 2\n"
                                       "xdotool key Print; sleep 0.3\n"
                                       "xdotool mousemove --window $w 500 120 click 5; sleep 0.5\n"
                                       "xdotool key Print; sleep 0.3\n"
                                       "kill -TERM $p; wait $p; echo $? > status.txt\n";
    std::string command = "cd '" + dir + "' && env -u JQ_CLOCK -u JQ_VBE -u JQ_MOUSE -u JQ_WAV -u IMSSETUP "
                          "JQ_DISPLAY=window JQ_SCALE=1 JQ_SCRIPT=run.script SDL_AUDIODRIVER=dummy " +
                          XvfbRun() + "-s '-screen 0 1024x768x24' sh host.sh '" + JQREADER_PATH +
                          "' > out.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string err = testsupport::ReadText(dir + "/err.txt");
    EXPECT_EQ(testsupport::ReadText(dir + "/status.txt"), "0\n") << err;
    EXPECT_NE(testsupport::ReadText(dir + "/out.txt").find(kClosingText), std::string::npos);
    EXPECT_NE(err.find("machine: screen saved as jqreader-001.png"), std::string::npos) << err;
    EXPECT_EQ(err.find("powered off"), std::string::npos) << err;
    const char* pages[] = {"1/2", "2/2"};   // the wheel turned down one page
    for (int n = 1; n <= 2; ++n) {
        Shot shot;
        ASSERT_TRUE(shot.Load(dir + "/jqreader-00" + std::to_string(n) + ".png")) << err;
        MainScreen s = ReadMainScreen(shot);
        EXPECT_TRUE(s.panel) << n;
        EXPECT_EQ(s.counter, pages[n - 1]) << n;
    }
}

}  // namespace
}  // namespace e2e
