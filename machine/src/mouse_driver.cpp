// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS mouse driver (int 33h, functions 0, 3, 4, 7, 8, 0Fh), polled by the program.
#include "mouse_driver.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "clock.h"
#include "power.h"
#include "video_card.h"

namespace machine {
namespace {

constexpr int kButtons[] = {kButtonLeft, kButtonRight, kButtonMiddle};
// A change older than this at a status call was made while nobody polled (an intro, a long
// frame): it is not played back, the buttons are reported as they are.
constexpr Ticks kStaleAfter = 250 * kTicksPerMs;
constexpr size_t kMaxChanges = 32;

struct Change {
    int button;
    bool down;
};

struct Driver {
    bool present = true;
    int x = 320, y = 240;
    int minX = 0, maxX = 639, minY = 0, maxY = 479;
    int buttons = 0;               // as the host's buttons are now
    int reported = 0;              // as the last status call said
    std::deque<Change> changes;    // host changes the status calls have not reported yet
    Ticks lastCall = -1;
    int mickeyX = 8, mickeyY = 8;
};

std::mutex g_mutex;
Driver g_driver;

void Clamp() {
    g_driver.x = std::clamp(g_driver.x, g_driver.minX, g_driver.maxX);
    g_driver.y = std::clamp(g_driver.y, g_driver.minY, g_driver.maxY);
}

int16_t Signed(uint32_t reg) { return int16_t(uint16_t(reg)); }

void SetLow16(uint32_t* reg, int value) { *reg = (*reg & 0xFFFF0000u) | uint16_t(value); }

void Range(int a, int b, int* lo, int* hi) {
    *lo = std::min(a, b);
    *hi = std::max(a, b);
}

void Settle() {
    g_driver.reported = g_driver.buttons;
    g_driver.changes.clear();
}

// Each button's state at a status call: its next change not yet reported, so that a press
// and release between two calls read as down at the first and up at the next.
int Status(Ticks now) {
    if (g_driver.lastCall >= 0 && now - g_driver.lastCall > kStaleAfter) Settle();
    g_driver.lastCall = now;
    for (int button : kButtons) {
        auto it = std::find_if(g_driver.changes.begin(), g_driver.changes.end(),
                               [&](const Change& c) { return c.button == button; });
        if (it == g_driver.changes.end()) continue;
        g_driver.reported = it->down ? g_driver.reported | button : g_driver.reported & ~button;
        g_driver.changes.erase(it);
    }
    return g_driver.reported;
}

}  // namespace

void MouseReset(bool present) {
    std::lock_guard lock(g_mutex);
    g_driver = Driver{};
    g_driver.present = present;
}

void MouseHostMove(int x, int y) {
    std::lock_guard lock(g_mutex);
    g_driver.x = x;
    g_driver.y = y;
    Clamp();
}

void MouseHostButton(int button, bool down) {
    std::lock_guard lock(g_mutex);
    if (((g_driver.buttons & button) != 0) == down) return;
    g_driver.buttons = down ? g_driver.buttons | button : g_driver.buttons & ~button;
    if (g_driver.changes.size() == kMaxChanges) Settle();   // nobody polls; nothing to play back
    else g_driver.changes.push_back({button, down});
}

namespace {

// One driver call, the driver locked.
void Call(RealModeRegs* r, Ticks now) {
    switch (r->eax & 0xFFFF) {
        case 0x00: {   // reset: pointer centred, full ranges; the buttons stay as they are
            Driver reset;
            reset.buttons = reset.reported = g_driver.buttons;
            reset.lastCall = now;
            g_driver = reset;
            SetLow16(&r->eax, 0xFFFF);
            SetLow16(&r->ebx, 2);
            break;
        }
        case 0x03:
            SetLow16(&r->ebx, Status(now));
            SetLow16(&r->ecx, g_driver.x);
            SetLow16(&r->edx, g_driver.y);
            break;
        case 0x04:
            g_driver.x = Signed(r->ecx);
            g_driver.y = Signed(r->edx);
            Clamp();
            break;
        case 0x07:
            Range(Signed(r->ecx), Signed(r->edx), &g_driver.minX, &g_driver.maxX);
            Clamp();
            break;
        case 0x08:
            Range(Signed(r->ecx), Signed(r->edx), &g_driver.minY, &g_driver.maxY);
            Clamp();
            break;
        case 0x0F:   // kept; the host pointer is mapped absolutely
            g_driver.mickeyX = Signed(r->ecx);
            g_driver.mickeyY = Signed(r->edx);
            break;
        default: break;
    }
}

}  // namespace

void MouseInt33(RealModeRegs* r) {
    Ticks now = ClockNow();
    MachineRunDue(now);
    TakenInput taken;
    {
        std::lock_guard lock(g_mutex);
        if (!g_driver.present) return;   // nothing behind the vector: AX comes back as it went in
        uint32_t function = r->eax & 0xFFFF;
        Call(r, now);
        if (function != 0x03) return;   // only a status call answers with input
        taken.x = g_driver.x;
        taken.y = g_driver.y;
        taken.buttons = g_driver.reported;
    }
    taken.graphics = VideoGraphics();
    MachineTook(taken);   // the watcher may give input: not under the lock
}

}  // namespace machine
