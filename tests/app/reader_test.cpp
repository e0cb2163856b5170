// SPDX-License-Identifier: GPL-2.0-or-later
// The whole reader in-process on a headless machine, to look at what a separate run cannot
// show: video memory after the program has returned to text mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "machine/machine.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"

#include "app/main.h"

#include "video_card.h"

namespace {

// Mode 0x111 on the machine's card: 1,280 bytes per line.
uint16_t ScreenPixel(int x, int y) {
    const uint8_t* p = machine::VideoMemory() + y * 1280 + x * 2;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The frame that confirms the exit is still presented: here it also turns the page, and video
// memory keeps that frame after the display is back in text mode.
TEST(ReaderInProcess, TheConfirmingFrameIsPresented) {
    e2e::Issue issue;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(issue.dir().c_str()), 0);

    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.scriptText =
        "key Return Return\nwait 5\nmouse 500 300\nwait 2\nkey Esc\nwait 2\n"
        "down left\nkey Esc\nwait 1\nup left\nwait 5\n";
    MachinePowerOn(config);
    char name[] = "jqreader", off[] = "nointro";
    char* argv[] = {name, off, nullptr};
    testing::internal::CaptureStdout();
    int status = ReaderMain(2, argv);
    std::string out = testing::internal::GetCapturedStdout();
    bool textMode = !machine::VideoGraphics();
    uint16_t page = ScreenPixel(13, 76), counter = ScreenPixel(559 + 20, 34);
    MachinePowerOff();
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(textMode);
    EXPECT_NE(out.find(e2e::kClosingText), std::string::npos) << out;
    EXPECT_EQ(page, e2e::GlyphColour('b'));
    EXPECT_EQ(counter, e2e::GlyphColour('2'));
}

}  // namespace
