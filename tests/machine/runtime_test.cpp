// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time: console output, the text screen, exit; the machine's settings.
#include "tests/machine/machine_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "machine/runtime.h"
#include "machine/text_screen.h"

#include "power.h"
#include "video_card.h"

TEST_F(MachineTest, ConsoleIsUtf8AndMirroredOnTheTextScreen) {
    PowerOn();
    testing::internal::CaptureStdout();
    ConPrintf(" \xFE Mode VESA 0x%04x not avaiable.\n", 0x111);
    ConWrite("\xB0\xC9\xCD\x01\x82", 5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " \u25A0 Mode VESA 0x0111 not avaiable.\n\u2591\u2554\u2550\u263A\u00E9");
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(cells[0], ' ');
    EXPECT_EQ(cells[2], 0xFE);
    EXPECT_EQ(cells[3], 0x07);
    EXPECT_EQ(cells[160], 0xB0);   // the line feed went to the next row
    int column, row;
    TextGetCursor(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 1);
}

// The host's last words: text mode from graphics, the lines from the top in code page 437, and a
// '?' for what the code page lacks.
TEST_F(MachineTest, HostTextOnTheTextScreen) {
    PowerOn();
    CallReal(0x10, 0x4F02, 0x111);
    ASSERT_TRUE(machine::VideoGraphics());
    machine::ShowOnTextScreen("caf\u00E9 \u2591\nline \u20AC\\x1B\n");
    EXPECT_FALSE(machine::VideoGraphics());
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    std::string first, second;
    for (int i = 0; i < 6; ++i) first += char(cells[i * 2]);
    for (int i = 0; i < 10; ++i) second += char(cells[160 + i * 2]);
    EXPECT_EQ(first, "caf\x82 \xB0");
    EXPECT_EQ(second, "line ?\\x1B");
    EXPECT_EQ(cells[320], ' ');
}

TEST_F(MachineTest, TextScreenScrollsAndCarriageReturnGoesToColumnZero) {
    PowerOn();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 30; ++i) ConPrintf("line %d\n", i);
    ConPrintf("abc\rX");
    testing::internal::GetCapturedStdout();
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cells), 1), "l");
    EXPECT_EQ(cells[5 * 2], '6');           // row 0 now holds "line 6"
    EXPECT_EQ(cells[24 * 160], 'X');
    EXPECT_EQ(cells[24 * 160 + 2], 'b');
}

TEST_F(MachineTest, ConsoleLeavesTheScreenAloneInGraphicsMode) {
    PowerOn();
    RealModeRegs r = CallReal(0x10, 0x4F02, 0x4111);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    testing::internal::CaptureStdout();
    ConPrintf("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hidden");
    EXPECT_EQ(RealPtr(kTextSegment, 0)[0], ' ');
}

TEST(DosExitTest, EndsWithTheStatus) {
    EXPECT_EXIT(
        {
            MachinePowerOn(MachineConfig{});
            DosExit(7);
        },
        testing::ExitedWithCode(7), "");
}

struct ProgramExit {
    int status;
};

[[noreturn]] void ThrowingHook(int status) { throw ProgramExit{status}; }

void PrintingHook(int status) { std::fprintf(stderr, "hook %d\n", status); }

// The hook sees the program's exit first; one that throws brings the caller back.
TEST_F(MachineTest, ExitHookCatchesTheProgramsExit) {
    MachineConfig config;
    config.exitHook = ThrowingHook;
    PowerOn(config);
    int status = -1;
    try {
        DosExit(1);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
}

// A hook that returns leaves the exit as it was; the machine's own power-off is not the
// program's exit and passes the hook by.
TEST(DosExitTest, AReturningHookStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            MachineConfig config;
            config.exitHook = PrintingHook;
            MachinePowerOn(config);
            DosExit(5);
        },
        testing::ExitedWithCode(5), "^hook 5\n$");
    EXPECT_EXIT(
        {
            MachineConfig config;
            config.exitHook = ThrowingHook;
            MachinePowerOn(config);
            DosGetch();
        },
        testing::ExitedWithCode(3), "powered off");
}

TEST(Settings, ValuesAndDefaults) {
    const char* names[] = {"JQ_DISPLAY", "JQ_SCALE", "JQ_SCRIPT", "JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"};
    for (const char* n : names) unsetenv(n);
    MachineConfig c;
    std::string error;
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.display, DisplayKind::Window);
    EXPECT_EQ(c.clock, ClockKind::Real);
    EXPECT_EQ(c.vbe, VbeKind::Vbe20);
    EXPECT_TRUE(c.mouse);
    EXPECT_EQ(c.scale, 0);
    setenv("JQ_DISPLAY", "headless", 1);
    setenv("JQ_SCALE", "3", 1);
    setenv("JQ_VBE", "1.2b", 1);
    setenv("JQ_MOUSE", "none", 1);
    setenv("JQ_WAV", "out.wav", 1);
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.display, DisplayKind::Headless);
    EXPECT_EQ(c.clock, ClockKind::Virtual);   // the headless default
    EXPECT_EQ(c.scale, 3);
    EXPECT_EQ(c.vbe, VbeKind::Vbe12WindowB);
    EXPECT_FALSE(c.mouse);
    EXPECT_EQ(c.wavPath, "out.wav");
    setenv("JQ_CLOCK", "real", 1);
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.clock, ClockKind::Real);
    // The host's fields stay as given.
    c.drive.root = "issue";
    c.window.title = "jqreader";
    c.exitHook = PrintingHook;
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.drive.root, "issue");
    EXPECT_EQ(c.window.title, "jqreader");
    EXPECT_EQ(c.exitHook, &PrintingHook);
    setenv("JQ_VBE", "2", 1);
    EXPECT_FALSE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(error, "JQ_VBE: unknown value '2' (use 2.0, 1.2, 1.2b, 1.1 or none)");
    for (const char* n : names) unsetenv(n);
}

// The window's keys are checked at power-on, also without a window.
TEST(Settings, UnknownWindowKeyNamesStopThePowerOn) {
    MachineConfig config;
    config.window.closeKeys = {"Esc", "Escape"};
    EXPECT_EXIT(MachinePowerOn(config), testing::ExitedWithCode(2), "machine: window: unknown key name 'Escape'");
    config.window.closeKeys.clear();
    config.window.wheelDown = "Dn";
    EXPECT_EXIT(MachinePowerOn(config), testing::ExitedWithCode(2), "unknown key name 'Dn'");
}

TEST(DosGetchTest, NothingCanBringAKeyPowersOff) {
    EXPECT_EXIT(
        {
            MachinePowerOn(MachineConfig{});
            DosGetch();
        },
        testing::ExitedWithCode(3), "powered off");
}
