// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS key buffer behind DosKbhit and DosGetch.
#include "keyboard.h"

#include <cctype>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <strings.h>

#include "audio_out.h"
#include "clock.h"
#include "host_wait.h"
#include "machine/runtime.h"
#include "power.h"
#include "video_card.h"

namespace machine {

namespace {

// Holds the keys that were typed but not yet read, and lets the program poll or wait for them.
// Scripts and the host push entries under the mutex, from any thread; DosKbhit and DosGetch take
// the program's side. Both first run the machine's due work without the mutex, because a script's
// key command locks it again in KeyboardPush. When no key is there, DosGetch either moves a
// virtual clock to the next due time or blocks until a key or that time arrives.
std::mutex g_mutex;
std::condition_variable g_arrived;
std::deque<uint16_t> g_buffer;      // ascii | scan << 8
// -1 when there is none; a scan code from 0 up counts as available input.
int g_pendingScan = -1;             // the second half of an extended key
DosIdleHandler g_idle = nullptr;    // set and called on the program's thread

struct NamedKey {
    const char* name;
    uint8_t ascii, scan;
};

// An ascii of 0 marks an extended key, which DosGetch hands out in two calls.
const NamedKey kNamed[] = {
    {"Esc", 27, 1},       {"Return", 13, 28},  {"Backspace", 8, 14}, {"Tab", 9, 15},
    {"Space", 32, 57},    {"Up", 0, 72},       {"Down", 0, 80},      {"Left", 0, 75},
    {"Right", 0, 77},     {"PageUp", 0, 73},   {"PageDown", 0, 81},  {"Home", 0, 71},
    {"End", 0, 79},       {"Insert", 0, 82},   {"Delete", 0, 83},    {"F1", 0, 59},
    {"F2", 0, 60},        {"F3", 0, 61},       {"F4", 0, 62},        {"F5", 0, 63},
    {"F6", 0, 64},        {"F7", 0, 65},       {"F8", 0, 66},        {"F9", 0, 67},
    {"F10", 0, 68},       {"F11", 0, 133},     {"F12", 0, 134},
};

// Scan codes of the letters a..z and of the digits 0..9 on the PC keyboard.
const uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
const uint8_t kDigitScan[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Call with g_mutex held; HostWaitUntil also uses it as its wait condition.
bool Available() { return g_pendingScan >= 0 || !g_buffer.empty(); }

// The machine's own work first, then the program's.
void Idle() {
    AudioIdle();
    if (g_idle) g_idle();
}

}  // namespace

void KeyboardReset() {
    std::lock_guard lock(g_mutex);
    g_buffer.clear();
    g_pendingScan = -1;
    g_idle = nullptr;
}

bool KeyboardPush(uint8_t ascii, uint8_t scan) {
    {
        std::lock_guard lock(g_mutex);
        if (int(g_buffer.size()) >= kKeyBufferEntries) return false;
        // The low byte is the ascii code, the high byte the scan code: Up is 0 | 72 << 8 = 0x4800.
        g_buffer.push_back(uint16_t(ascii | scan << 8));
    }
    g_arrived.notify_all();
    return true;
}

bool KeyboardType(const std::string& name) {
    uint8_t ascii, scan;
    return KeyByName(name.c_str(), &ascii, &scan) && KeyboardPush(ascii, scan);
}

void KeyboardWake() { g_arrived.notify_all(); }

// A single character must be a letter or digit and keeps its case as ascii, while the scan code is
// the same for both: "B" gives 66 and 48, "b" gives 98 and 48. Longer names match in any case. For
// an unknown name the outputs stay unset.
bool KeyByName(const char* name, uint8_t* ascii, uint8_t* scan) {
    if (std::strlen(name) == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) {
            *ascii = c;
            *scan = kLetterScan[std::tolower(c) - 'a'];
            return true;
        }
        if (std::isdigit(c)) {
            *ascii = c;
            *scan = kDigitScan[c - '0'];
            return true;
        }
        return false;
    }
    for (const NamedKey& k : kNamed) {
        if (strcasecmp(k.name, name) == 0) {
            *ascii = k.ascii;
            *scan = k.scan;
            return true;
        }
    }
    return false;
}

}  // namespace machine

void DosSetIdleHandler(DosIdleHandler handler) { machine::g_idle = handler; }

int DosKbhit() {
    machine::MachineRunDue(machine::ClockNow());
    std::lock_guard lock(machine::g_mutex);
    return machine::Available() ? 1 : 0;
}

// Returns one byte a call. An extended key takes two: Up gives 0 first and 72 on the next call,
// which comes from g_pendingScan and is not reported to the input watcher again.
int DosGetch() {
    using namespace machine;
    for (;;) {
        TakenInput taken;
        bool took = false;
        MachineRunDue(ClockNow());
        {
            std::unique_lock lock(g_mutex);
            if (Available()) {
                if (g_pendingScan >= 0) {   // the second half of an entry already taken
                    int scan = g_pendingScan;
                    g_pendingScan = -1;
                    return scan;
                }
                took = true;
                taken.kind = TakenInput::kKey;
                uint16_t entry = g_buffer.front();
                g_buffer.pop_front();
                taken.ascii = uint8_t(entry);
                taken.scan = uint8_t(entry >> 8);
                if (taken.ascii == 0 || taken.ascii == 0xE0) g_pendingScan = taken.scan;
            }
        }
        if (took) {
            taken.graphics = VideoGraphics();
            MachineTook(taken);   // the watcher may give input: not under the lock
            return taken.ascii == 0 || taken.ascii == 0xE0 ? 0 : taken.ascii;
        }
        Ticks due = MachineNextDue();
        // With a virtual clock nobody needs to wait: time jumps to the next due item, and the loop
        // runs it and looks for a key again.
        if (ClockMode() == ClockKind::Virtual && due != kNever) {
            Idle();
            ClockAdvanceTo(due);
            continue;
        }
        // Only the host (or the real clock's next due time) can bring a key.
        if (due == kNever && !MachineHasHost()) {
            std::fprintf(stderr, "machine: powered off: the program waits for a key that nothing can bring\n");
            MachineExit(3);
        }
        // The screen is handed over before the wait, so the user sees what the program has drawn
        // when it asks for a key.
        MachineBeforeBlock();
        Idle();
        auto until = HostClock::time_point::max();
        // The division rounds down, so one microsecond is added; without it the wait could end
        // just before the due time.
        if (due != kNever)
            until = HostClock::now() + std::chrono::microseconds((due - ClockNow()) * 1000000 / kTicksPerSecond + 1);
        std::unique_lock lock(g_mutex);
        // A key or the time limit may have ended the wait; the loop starts over and finds out
        // which.
        HostWaitUntil(lock, g_arrived, until, Available);
    }
}
