// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time: console output, the text screen, exit; the machine's settings.
#include "tests/machine/machine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "machine/runtime.h"
#include "machine/text_screen.h"

#include "frame.h"
#include "text_code_page.h"
#include "power.h"
#include "video_card.h"

// Checks what a program and its host see of the machine around a run: printed text, the exit
// status and the settings taken from the environment. Console text goes in as PC code-page bytes
// and is checked both as UTF-8 on standard output and as raw cells in the text segment. Cases that
// end the process power the machine on inside EXPECT_EXIT's child, so the test process itself goes
// on. Power-on has to come before the console, exit and keyboard calls.
TEST_F(MachineTest, ConsoleIsUtf8AndMirroredOnTheTextScreen) {
    PowerOn();
    testing::internal::CaptureStdout();
    ConPrintf(" \xFE Mode VESA 0x%04x not avaiable.\n", 0x111);
    // The length is explicit, and \x01 comes out as its glyph instead of acting as a control code.
    ConWrite("\xB0\xC9\xCD\x01\x82", 5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " \u25A0 Mode VESA 0x0111 not avaiable.\n\u2591\u2554\u2550\u263A\u00E9");
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(cells[0], ' ');
    // A cell is two bytes, character then attribute, so column 1 starts at offset 2. With 80
    // columns a row takes 160 bytes.
    EXPECT_EQ(cells[2], 0xFE);
    EXPECT_EQ(cells[3], 0x07);
    EXPECT_EQ(cells[160], 0xB0);   // the line feed went to the next row
    int column, row;
    TextGetCursor(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 1);
}

// Set to 852, as a Czech PC's console was, the same bytes are other letters: on the terminal, in
// a script's `screen`, and in the glyphs the text screen is drawn with. The bytes on the screen
// are the program's, whatever the code page.
TEST_F(MachineTest, ConsoleAndTextScreenTakeTheMachinesCodePage) {
    const char bytes[] = "\x85\xD8\xFD\xE7\x82\xC9\x01";
    struct Case {
        int codePage;
        const char* utf8;
    } cases[] = {
        {437, "\u00E0\u256A\u00B2\u03C4\u00E9\u2554\u263A"},
        {852, "\u016F\u011B\u0159\u0161\u00E9\u2554\u263A"},
    };
    std::vector<uint32_t> drawn[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].codePage);
        MachineConfig config;
        config.codePage = cases[k].codePage;
        PowerOn(config);
        TextClear(0x07);
        testing::internal::CaptureStdout();
        ConWrite(bytes, sizeof bytes - 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), cases[k].utf8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(RealPtr(kTextSegment, 0)), 2), "\x85\x07");
        machine::Frame frame;
        machine::CaptureFrame(&frame);
        machine::RenderFrame(frame, &drawn[k]);
        MachinePowerOff();
        powered_ = false;
    }
    // The cells of the first four bytes are drawn anew; those of 'é', the box corner and the PC's
    // face are the same on both.
    auto cell = [](const std::vector<uint32_t>& pixels, int column) {
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) out.push_back(pixels[y * machine::kTextPixelWidth + column * 8 + x]);
        return out;
    };
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(cell(drawn[0], column) == cell(drawn[1], column), column >= 4) << "column " << column;
}

// Every code page the machine takes has a glyph for each of its characters, shared where two
// pages hold the same letter; a byte a page has no character for is shown as U+FFFD.
TEST(TextCodePages, EveryCharacterHasItsGlyph) {
    ASSERT_GT(machine::kTextCodePageCount, 1u);
    EXPECT_EQ(machine::kTextCodePages[0].number, 437);
    std::map<uint16_t, uint16_t> glyphOf;
    for (size_t k = 0; k < machine::kTextCodePageCount; ++k) {
        const machine::TextCodePage& page = machine::kTextCodePages[k];
        SCOPED_TRACE(page.number);
        for (int b = 0; b < 256; ++b) {
            if (b < 128) {
                EXPECT_EQ(page.chars[b], machine::kTextCodePages[0].chars[b]) << b;
            }
            if (page.chars[b] == 0) continue;
            EXPECT_NE(page.glyphs[b], 0) << "byte " << b;
            auto [known, fresh] = glyphOf.emplace(page.chars[b], page.glyphs[b]);
            EXPECT_EQ(known->second, page.glyphs[b]) << "byte " << b;
        }
        // The ring of 'ů', the caron of 'ř' and 'ě': their glyphs are not the plain letters'.
        if (page.number == 852) {
            for (auto [accented, plain] : {std::pair{0x85, 'u'}, {0xFD, 'r'}, {0xD8, 'e'}})
                EXPECT_NE(page.glyphs[accented], page.glyphs[uint8_t(plain)]);
        }
    }
    EXPECT_EQ(machine::FindTextCodePage(1252), nullptr);
    const machine::TextCodePage* greek = machine::FindTextCodePage(869);
    ASSERT_NE(greek, nullptr);
    ASSERT_EQ(greek->chars[0x80], 0);   // unassigned in 869
    MachineConfig config;
    config.codePage = 869;
    MachinePowerOn(config);
    testing::internal::CaptureStdout();
    ConWrite("\x80", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\uFFFD");
    MachinePowerOff();
}

// The host's last words: text mode from graphics, the lines from the top in code page 437, and a
// '?' for what the code page lacks and for each byte of broken UTF-8 (a lone continuation byte is
// no Latin-1 letter, a lead byte takes no ASCII after it).
TEST_F(MachineTest, HostTextOnTheTextScreen) {
    PowerOn();
    CallReal(0x10, 0x4F02, 0x111);
    ASSERT_TRUE(machine::VideoGraphics());
    machine::ShowOnTextScreen("caf\u00E9 \u2591\nline \u20AC\\x1B\n\xB0\xC3x\xE2\x96\n");
    EXPECT_FALSE(machine::VideoGraphics());
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    std::string first, second, third;
    for (int i = 0; i < 6; ++i) first += char(cells[i * 2]);
    for (int i = 0; i < 10; ++i) second += char(cells[160 + i * 2]);
    for (int i = 0; i < 5; ++i) third += char(cells[320 + i * 2]);
    EXPECT_EQ(first, "caf\x82 \xB0");
    EXPECT_EQ(second, "line ?\\x1B");
    EXPECT_EQ(third, "??x??");
    EXPECT_EQ(cells[480], ' ');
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
    // The carriage return moves the cursor without erasing, so X replaces only the 'a' and the 'b'
    // stays.
    EXPECT_EQ(cells[24 * 160 + 2], 'b');
}

TEST_F(MachineTest, ConsoleLeavesTheScreenAloneInGraphicsMode) {
    PowerOn();
    // 0x4111 is mode 0x111 plus bit 14, which asks for the linear frame buffer. AX = 0x004F means
    // supported and successful.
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

// Writes to stderr because that is the stream EXPECT_EXIT matches against its pattern.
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
    // The pattern is anchored at both ends, so the hook's line has to be the child's whole stderr.
    EXPECT_EXIT(
        {
            MachineConfig config;
            config.exitHook = PrintingHook;
            MachinePowerOn(config);
            DosExit(5);
        },
        testing::ExitedWithCode(5), "^hook 5\n$");
    // If the power-off called this hook, its exception would leave the statement and the death
    // test would fail instead of seeing status 3.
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
    const char* names[] = {"JQ_DISPLAY", "JQ_SCALE", "JQ_SCRIPT", "JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "JQ_CODEPAGE"};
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
    // The code page keeps the host's default until the variable names one, in iconv's spellings too.
    c.codePage = 852;
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.codePage, 852);
    for (auto [value, number] : {std::pair{"866", 866}, {"CP437", 437}, {"ibm850", 850}, {"IBM-865", 865}}) {
        setenv("JQ_CODEPAGE", value, 1);
        ASSERT_TRUE(ReadMachineConfig(&c, &error)) << value;
        EXPECT_EQ(c.codePage, number) << value;
    }
    for (const char* value : {"1252", "CP1252", "ISO-8859-2", "utf-8", "cp", "852x"}) {
        setenv("JQ_CODEPAGE", value, 1);
        EXPECT_FALSE(ReadMachineConfig(&c, &error)) << value;
    }
    EXPECT_EQ(error, "JQ_CODEPAGE: unknown value '852x' (use " + TextCodePageList() + ")");
    EXPECT_EQ(TextCodePageList().rfind("437, 737, ", 0), 0u) << TextCodePageList();
    unsetenv("JQ_CODEPAGE");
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
    // Emptied so that the next power-on can fail only on the wheel key's name.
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
