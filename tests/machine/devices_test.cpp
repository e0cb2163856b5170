// SPDX-License-Identifier: GPL-2.0-or-later
// Devices: the retrace port, the millisecond clock, the mouse driver, the key buffer.
#include "tests/machine/machine_fixture.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "machine/ports.h"
#include "machine/runtime.h"

#include "clock.h"
#include "front_end.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "power.h"

namespace {

// The reader's retrace wait: while bit 3 is set, then while it is clear.
void WaitRetrace() {
    while (inp(0x3DA) & 8) {
    }
    while (!(inp(0x3DA) & 8)) {
    }
}

}  // namespace

TEST_F(MachineTest, RetraceWaitsAreOneRefreshApart) {
    PowerOn();
    WaitRetrace();
    uint32_t start = DosMilliseconds();
    for (int i = 0; i < 60; ++i) WaitRetrace();
    // 60 refreshes are one second on the millisecond clock (hundredths).
    uint32_t elapsed = DosMilliseconds() - start;
    EXPECT_GE(elapsed, 990u);
    EXPECT_LE(elapsed, 1010u);
}

TEST_F(MachineTest, RetraceLastsFortyFiveOf525Lines) {
    PowerOn();
    WaitRetrace();
    machine::Ticks start = machine::ClockNow();
    EXPECT_EQ(start % machine::kRefreshTicks, 0);   // the wait ends as the refresh begins
    while (inp(0x3DA) & 8) {
    }
    EXPECT_EQ(machine::ClockNow() - start, machine::kRefreshTicks * 45 / 525);
}

TEST_F(MachineTest, RealClockFollowsTheHost) {
    MachineConfig config;
    config.clock = ClockKind::Real;
    PowerOn(config);
    WaitRetrace();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) WaitRetrace();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

TEST_F(MachineTest, EveryRepeatingPollJumpsToTheNextChange) {
    PowerOn();
    int set = 0, clear = 0;
    uint8_t last = inp(0x3DA);
    for (int i = 0; i < 200; ++i) {
        uint8_t v = inp(0x3DA);
        EXPECT_NE(v & 8, last & 8);   // the virtual clock jumps to the next change
        (v & 8 ? set : clear)++;
        last = v;
    }
    EXPECT_EQ(set, 100);
    EXPECT_EQ(clear, 100);
}

// The front end is handed the screen once a refresh: just before the program sleeps in its
// retrace wait (real clock), or as the refresh ends when the program never sleeps (virtual).
class CountingFrontEnd : public machine::FrontEnd {
public:
    int Run(ProgramMain, int, char**) override { return 0; }
    void ScreenChanged() override { ++screens; }
    bool BringsInput() const override { return false; }
    [[noreturn]] void End(int status) override { std::exit(status); }
    int screens = 0;
};

TEST(ScreenHandover, OnceARefresh) {
    for (ClockKind clock : {ClockKind::Real, ClockKind::Virtual}) {
        SCOPED_TRACE(clock == ClockKind::Real ? "real" : "virtual");
        CountingFrontEnd frontEnd;
        MachineConfig config;
        config.clock = clock;
        machine::PowerOn(config, &frontEnd, false);
        WaitRetrace();
        frontEnd.screens = 0;
        for (int i = 0; i < 10; ++i) WaitRetrace();
        // A host that wakes the program late may let a refresh go by unseen.
        EXPECT_GE(frontEnd.screens, 8);
        EXPECT_LE(frontEnd.screens, 10);
        MachinePowerOff();
    }
}

TEST_F(MachineTest, MillisecondsStepInHundredths) {
    PowerOn();
    uint32_t a = DosMilliseconds();
    uint32_t b = DosMilliseconds();
    EXPECT_EQ(a % 10, 0u);
    EXPECT_EQ(b - a, 10u);
    // The intro's wait: read until the difference is at least n.
    uint32_t start = DosMilliseconds();
    int reads = 0;
    while (DosMilliseconds() - start < 1000) ++reads;
    EXPECT_EQ(reads, 99);
}

TEST_F(MachineTest, MouseResetAndClamping) {
    PowerOn();
    RealModeRegs r = CallReal(0x33, 0);
    EXPECT_EQ(r.eax & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.ebx & 0xFFFF, 2u);
    CallReal(0x33, 4, 0, 250, 250);
    CallReal(0x33, 7, 0, 0, 618);
    CallReal(0x33, 8, 0, 0, 463);
    CallReal(0x33, 0x0F, 0, 8, 8);
    r = CallReal(0x33, 3);
    EXPECT_EQ(r.ecx & 0xFFFF, 250u);
    EXPECT_EQ(r.edx & 0xFFFF, 250u);
    struct {
        int x, y, cx, dx;
    } cases[] = {{700, 500, 618, 463}, {-5, -9, 0, 0}, {639, 10, 618, 10}, {300, 479, 300, 463}};
    for (auto& c : cases) {
        machine::MouseHostMove(c.x, c.y);
        r = CallReal(0x33, 3);
        EXPECT_EQ(r.ecx & 0xFFFF, uint32_t(c.cx)) << c.x;
        EXPECT_EQ(r.edx & 0xFFFF, uint32_t(c.dx)) << c.y;
    }
    // Function 4 is clamped too, and a narrower range clamps the pointer at once.
    CallReal(0x33, 4, 0, 1000, 1000);
    r = CallReal(0x33, 3);
    EXPECT_EQ(r.ecx & 0xFFFF, 618u);
    CallReal(0x33, 7, 0, 100, 200);
    r = CallReal(0x33, 3);
    EXPECT_EQ(r.ecx & 0xFFFF, 200u);
}

TEST_F(MachineTest, MouseButtonBits) {
    PowerOn();
    CallReal(0x33, 0);
    machine::MouseHostButton(machine::kButtonLeft, true);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 1u);
    machine::MouseHostButton(machine::kButtonRight, true);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 3u);
    machine::MouseHostButton(machine::kButtonLeft, false);
    machine::MouseHostButton(machine::kButtonMiddle, true);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 6u);
    machine::MouseHostButton(machine::kButtonRight, false);
    machine::MouseHostButton(machine::kButtonMiddle, false);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 0u);
}

// Host button changes between two status calls, as a string: "L" left down, "l" left up, "R"
// "r" right, "M" "m" middle, "|" a status call (its BX expected in `bits`), "~" 300 ms pass.
TEST_F(MachineTest, MouseReportsEveryPressOnceThenItsRelease) {
    struct Case {
        const char* events;
        std::vector<int> bits;
    } cases[] = {
        {"Ll|||", {1, 0, 0}},              // a tap between two calls: down once, then up
        {"LlLl|||", {1, 0, 1}},            // a double tap: two presses, each seen
        {"L|||l||", {1, 1, 1, 0, 0}},      // held: no extra release
        {"LlR||r|", {3, 2, 0}},            // each button plays back its own changes
        {"Mm||", {4, 0}},
        {"L|l~|", {1, 0}},                 // a release is no change to play back late
        {"Ll~|", {0}},                     // a tap while nobody polled is gone
        {"L~|l|", {1, 0}},                 // a press while nobody polled: held now, so down
    };
    for (const Case& c : cases) {
        PowerOn();
        CallReal(0x33, 0);
        std::vector<int> bits;
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
                case '|': bits.push_back(int(CallReal(0x33, 3).ebx & 0xFFFF)); break;
                case '~': machine::ClockAdvanceTo(machine::ClockNow() + 300 * machine::kTicksPerMs); break;
                default: {
                    char lower = char(std::tolower(*e));
                    int button = lower == 'l' ? machine::kButtonLeft : lower == 'r' ? machine::kButtonRight
                                                                                    : machine::kButtonMiddle;
                    machine::MouseHostButton(button, std::isupper(*e) != 0);
                }
            }
        }
        EXPECT_EQ(bits, c.bits) << c.events;
        MachinePowerOff();
        powered_ = false;
    }
}

// The reset reports the buttons as they are, with nothing left to play back.
TEST_F(MachineTest, MouseResetDropsUnreportedChanges) {
    PowerOn();
    CallReal(0x33, 0);
    machine::MouseHostButton(machine::kButtonLeft, true);
    machine::MouseHostButton(machine::kButtonLeft, false);
    machine::MouseHostButton(machine::kButtonRight, true);
    CallReal(0x33, 0);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 2u);
    EXPECT_EQ(CallReal(0x33, 3).ebx & 0xFFFF, 2u);
}

TEST_F(MachineTest, NoMouseDriverAnswersZero) {
    MachineConfig config;
    config.mouse = false;
    PowerOn(config);
    EXPECT_EQ(CallReal(0x33, 0).eax & 0xFFFF, 0u);
}

TEST_F(MachineTest, KeyBufferOrderAndExtendedKeys) {
    PowerOn();
    EXPECT_EQ(DosKbhit(), 0);
    const char* names[] = {"Esc", "F1", "a", "Up", "Return", "F12", "Z", "7"};
    for (const char* name : names) {
        uint8_t ascii, scan;
        ASSERT_TRUE(machine::KeyByName(name, &ascii, &scan)) << name;
        ASSERT_TRUE(machine::KeyboardPush(ascii, scan));
    }
    std::vector<int> got;
    while (DosKbhit()) got.push_back(DosGetch());
    std::vector<int> want = {27, 0, 59, 'a', 0, 72, 13, 0, 134, 'Z', '7'};
    EXPECT_EQ(got, want);
}

TEST(KeyNames, ScanCodesOfThePcKeyboard) {
    struct {
        const char* name;
        int ascii, scan;
    } cases[] = {{"Esc", 27, 1},     {"Return", 13, 28},  {"Backspace", 8, 14}, {"Tab", 9, 15},
                 {"Space", 32, 57},  {"Up", 0, 72},       {"Down", 0, 80},      {"Left", 0, 75},
                 {"Right", 0, 77},   {"PageUp", 0, 73},   {"PageDown", 0, 81},  {"Home", 0, 71},
                 {"End", 0, 79},     {"Insert", 0, 82},   {"Delete", 0, 83},    {"F2", 0, 60},
                 {"F5", 0, 63},      {"F10", 0, 68},      {"F11", 0, 133},      {"q", 'q', 16},
                 {"M", 'M', 50},     {"1", '1', 2},       {"0", '0', 11}};
    for (auto& c : cases) {
        uint8_t ascii = 1, scan = 1;
        ASSERT_TRUE(machine::KeyByName(c.name, &ascii, &scan)) << c.name;
        EXPECT_EQ(ascii, c.ascii) << c.name;
        EXPECT_EQ(scan, c.scan) << c.name;
    }
    uint8_t a, s;
    EXPECT_FALSE(machine::KeyByName("F13", &a, &s));
    EXPECT_FALSE(machine::KeyByName("!", &a, &s));
}

// The DOS idle call: made while DosGetch waits for a key, not when one is there already, and
// forgotten at the next power-on.
int g_idleCalls = 0;

TEST_F(MachineTest, KeyWaitMakesTheIdleCall) {
    MachineConfig config;
    config.scriptText = "wait 3\nkey a b\nwait 3\nkey c\n";
    PowerOn(config);
    g_idleCalls = 0;
    DosSetIdleHandler([] { ++g_idleCalls; });
    EXPECT_EQ(DosGetch(), 'a');
    EXPECT_EQ(g_idleCalls, 1);
    EXPECT_EQ(DosGetch(), 'b');
    EXPECT_EQ(g_idleCalls, 1);
    DosSetIdleHandler(nullptr);
    EXPECT_EQ(DosGetch(), 'c');
    EXPECT_EQ(g_idleCalls, 1);
    DosSetIdleHandler([] { ++g_idleCalls; });
    MachinePowerOff();
    MachinePowerOn(config);
    EXPECT_EQ(DosGetch(), 'a');
    EXPECT_EQ(g_idleCalls, 1);
}

TEST_F(MachineTest, KeyBufferFullDropsKeys) {
    PowerOn();
    int accepted = 0;
    for (int i = 0; i < 100; ++i) accepted += machine::KeyboardPush('x', 45);
    EXPECT_EQ(accepted, machine::kKeyBufferEntries);
}
