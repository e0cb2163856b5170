// SPDX-License-Identifier: GPL-2.0-or-later
// Input scripts: parsing errors with their line, timing in refreshes and milliseconds.
#include "tests/machine/machine_fixture.h"

#include "machine/ports.h"
#include "machine/runtime.h"

#include <cstdlib>
#include <string>

#include "frame.h"
#include "script.h"
#include "tests/support/files.h"

namespace {

// Tests input scripts on two levels. The parse tests hand text to ParseScript and look at the
// error or at the commands and their due times; the run tests put the script in a MachineConfig
// and watch what a program then sees: keys, mouse buttons, the clock, the exit status. Programs
// keep step with the script through WaitRetrace, which returns as a new retrace starts. Runs that
// end the process stand in EXPECT_EXIT, so a child process ends and the test goes on. The last
// test checks how 16-bit pixels are widened.
void WaitRetrace() {
    // Bit 3 of port 3DAh is set during the vertical retrace. One already under way is waited out
    // first; without this loop two calls in a row could return in the same retrace and count it
    // twice.
    while (inp(0x3DA) & 8) {
    }
    while (!(inp(0x3DA) & 8)) {
    }
}

MachineConfig WithScript(const char* text) {
    MachineConfig config;
    config.scriptText = text;
    return config;
}

}  // namespace

TEST(ScriptParse, ErrorsNameTheLine) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 0", "script:1: "},
        {"# comment\n\nwait", "script:3: "},
        {"wait 2 3", "script:1: "},
        {"wait x", "script:1: "},
        {"sleep -1", "script:1: "},
        {"wait 1\nfly away", "script:2: unknown command 'fly'"},
        {"key", "script:1: "},
        {"key Esc Foo", "script:1: key: unknown key 'Foo'"},
        {"key ab", "script:1: "},
        {"mouse 10", "script:1: "},
        {"mouse 10 y", "script:1: "},
        {"click top", "script:1: "},
        {"down", "script:1: "},
        {"shot", "script:1: "},
        {"screen   # no path", "script:1: "},
        {"Wait 1", "script:1: unknown command 'Wait'"},
    };
    for (auto& c : cases) {
        machine::Script script;
        std::string error;
        EXPECT_FALSE(machine::ParseScript(c.text, &script, &error)) << c.text;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(ScriptParse, DueTimesInRefreshesAndMilliseconds) {
    machine::Script script;
    std::string error;
    ASSERT_TRUE(machine::ParseScript("key a  # first\nwait 2\nkey b c\nsleep 10\nclick right\n"
                                     "mouse -3 700\nshot out.png\n",
                                     &script, &error))
        << error;
    using machine::kRefreshTicks;
    std::vector<machine::Ticks> due;
    for (auto& c : script.commands) due.push_back(c.due);
    // The sleep ends 10 ms after refresh 2, inside that refresh. The click becomes two commands:
    // down at once, up at refresh 3. What follows the click is due no earlier than its release,
    // hence the three equal times at the end.
    machine::Ticks afterSleep = 2 * kRefreshTicks + 10 * machine::kTicksPerMs;
    std::vector<machine::Ticks> want = {0, 2 * kRefreshTicks, 2 * kRefreshTicks, afterSleep,
                                        3 * kRefreshTicks, 3 * kRefreshTicks, 3 * kRefreshTicks};
    EXPECT_EQ(due, want);
    EXPECT_EQ(script.commands[4].op, machine::ScriptOp::Up);
    EXPECT_EQ(script.commands[5].a, -3);
    EXPECT_EQ(script.commands[6].path, "out.png");
    EXPECT_EQ(script.end, 3 * kRefreshTicks);
}

TEST(ScriptRun, BadScriptStopsTheMachineWithStatus2) {
    // The expected message is a regular expression matched against the child's stderr.
    EXPECT_EXIT(MachinePowerOn(WithScript("wait 1\n\nkey Escape\n")), testing::ExitedWithCode(2),
                "script:3: key: unknown key 'Escape'");
    MachineConfig config;
    config.scriptPath = "no/such/script.txt";
    EXPECT_EXIT(MachinePowerOn(config), testing::ExitedWithCode(2), "script: cannot read no/such/script.txt");
    config.scriptPath = ".";   // opens, but a folder cannot be read
    EXPECT_EXIT(MachinePowerOn(config), testing::ExitedWithCode(2), "script: cannot read \\.");
}

TEST_F(MachineTest, WaitNIsNRefreshes) {
    PowerOn(WithScript("wait 3\nkey a\nsleep 155\nkey b\nwait 1\nclick left\n"));
    int frames = 0;
    while (!DosKbhit()) {
        WaitRetrace();
        ++frames;
        // Ends the loop if the key never arrives.
        ASSERT_LT(frames, 10);
    }
    EXPECT_EQ(frames, 3);   // seen in the frame after the third refresh began
    EXPECT_EQ(DosGetch(), 'a');
    EXPECT_EQ(DosGetch(), 'b');           // waits for the sleep
    // Key b is due at 50 + 155 = 205 ms, between refresh 12 (200 ms) and refresh 13 (about 216.7
    // ms); the clock is expected to read 200.
    EXPECT_EQ(DosMilliseconds(), 50u + 150u);   // refresh 3 is at 50 ms, then 155 ms
    // click: down at the next refresh, up one refresh later.
    WaitRetrace();
    // Mouse function 3 returns the buttons in BX: bit 0 left, bit 1 right. The mask also shows
    // that the right one stays up.
    EXPECT_EQ(CallReal(0x33, 3).ebx & 3, 1u);
    WaitRetrace();
    EXPECT_EQ(CallReal(0x33, 3).ebx & 3, 0u);
}

TEST(ScriptRun, PowerOffTenSecondsAfterTheScript) {
    EXPECT_EXIT(
        {
            MachinePowerOn(WithScript("wait 1\n"));
            for (;;) WaitRetrace();
        },
        testing::ExitedWithCode(3), "powered off");
    // Waiting for a key that never comes ends the same way.
    EXPECT_EXIT(
        {
            MachinePowerOn(WithScript("key a\n"));
            DosGetch();
            DosGetch();
        },
        testing::ExitedWithCode(3), "powered off");
}

namespace {

// A global, because RunMachine takes a plain function that cannot capture the text. It must be set
// before EXPECT_EXIT starts the child.
std::string g_goodbye;   // what the program of the test below prints before it ends

int SayGoodbye(int, char**) {
    // The script takes its early screen at time 0 and ends at refresh 1; waiting for a retrace
    // keeps the text out of that first picture.
    WaitRetrace();
    ConWrite(g_goodbye.data(), g_goodbye.size());
    return 0;
}

}  // namespace

// `lastscreen` takes the text screen as the program leaves it, whether it returns or calls
// DosExit, wherever the line stands in a script that has ended by then; in the machine's code page.
TEST(ScriptRun, LastScreenTakesTheTextTheProgramLeaves) {
    testsupport::ScratchFolder folder("jqscript-");
    const std::string early = folder.File("early.txt"), last = folder.File("last.txt");
    const std::string script = "screen " + early + "\nlastscreen " + last + "\nwait 1\n";
    g_goodbye = "Na shledanou \x85\r\n";
    for (bool returns : {true, false}) {
        SCOPED_TRACE(returns ? "returns" : "DosExit");
        // Otherwise the file of the first round could make the second one pass.
        std::remove(last.c_str());
        EXPECT_EXIT(
            {
                MachineConfig config;
                config.scriptText = script;
                config.codePage = 852;
                if (returns) {
                    setenv("JQ_DISPLAY", "headless", 1);
                    std::exit(RunMachine(SayGoodbye, 0, nullptr, config));
                }
                MachinePowerOn(config);
                SayGoodbye(0, nullptr);
                DosExit(4);
            },
            testing::ExitedWithCode(returns ? 0 : 4), "");
        std::string text = testsupport::ReadText(last);
        // Byte 85h is U+016F in code page 852, and the file holds it as UTF-8. The comparison runs
        // up to the line end, so blanks filling the row would fail it.
        EXPECT_EQ(text.substr(0, text.find('\n')), "Na shledanou \u016F");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
        EXPECT_EQ(testsupport::ReadText(early).find("Na shledanou"), std::string::npos);
    }
    machine::Script parsed;
    std::string error;
    EXPECT_FALSE(machine::ParseScript("lastscreen\n", &parsed, &error));
    EXPECT_EQ(error, "script:1: lastscreen: expected a file path");
}

TEST(FrameWidening, ChannelsRepeatTheirTopBits) {
    // Five bits v become v << 3 | v >> 2, six bits v << 2 | v >> 4. For 0x8410 red is 16, giving
    // 128 + 4 = 0x84, and green is 32, giving 128 + 2 = 0x82.
    struct {
        uint16_t rgb565;
        uint32_t rgb;
    } cases[] = {{0x0000, 0x000000}, {0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000}, {0x07E0, 0x00FF00},
                 {0x001F, 0x0000FF}, {0x0821, 0x080408}, {0x8410, 0x848284}, {0x7BEF, 0x7B7D7B}};
    for (auto& c : cases) {
        uint32_t out = 0;
        machine::ConvertRgb565(&c.rgb565, &out, 1);
        EXPECT_EQ(out, c.rgb) << std::hex << c.rgb565;
    }
}
