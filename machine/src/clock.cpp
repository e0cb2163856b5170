// SPDX-License-Identifier: GPL-2.0-or-later
// The machine clock and the run-time's millisecond clock.
#include "clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "host_wait.h"
#include "machine/runtime.h"
#include "power.h"

namespace machine {
namespace {

using Host = std::chrono::steady_clock;

ClockKind g_kind = ClockKind::Virtual;
Ticks g_now = 0;                     // virtual time; for the real clock, a floor
Host::time_point g_start;
int64_t g_lastMilliseconds = -1;
std::atomic<bool> g_runFree{false};

Ticks HostTicks() {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Host::now() - g_start);
    return elapsed.count() * kTicksPerSecond / 1000000;
}

void SleepUntil(Ticks t) {
    HostSleepUntil(g_start + std::chrono::microseconds(t * 1000000 / kTicksPerSecond + 1));
}

}  // namespace

void ClockStart(ClockKind kind) {
    g_kind = kind;
    g_runFree = false;
    g_now = 0;
    g_start = Host::now();
    g_lastMilliseconds = -1;
}

void ClockRunFree() { g_runFree = true; }

ClockKind ClockMode() {
    if (g_runFree) g_kind = ClockKind::Virtual;   // goes on from the real clock's last reading
    return g_kind;
}

Ticks ClockNow() {
    if (ClockMode() == ClockKind::Real) g_now = std::max(g_now, HostTicks());
    return g_now;
}

void ClockAdvanceTo(Ticks target) {
    for (Ticks now = ClockNow(); ClockMode() == ClockKind::Real; now = ClockNow()) {
        MachineRunDue(now);
        if (now >= target) {
            // The change was due: report it even when the host woke us late.
            g_now = std::max(g_now, target);
            return;
        }
        Ticks next = MachineNextDue();
        MachineBeforeSleep();
        SleepUntil(next > now ? std::min(target, next) : target);
    }
    while (g_now < target) {
        // Something due that cannot run now (a wait from inside due work) is passed over.
        Ticks next = MachineNextDue();
        g_now = next > g_now ? std::min(target, next) : target;
        MachineRunDue(g_now);
    }
    MachineRunDue(g_now);
}

void ClockSkipTo(Ticks target) {
    if (ClockMode() == ClockKind::Virtual) return ClockAdvanceTo(target);
    g_now = std::max(ClockNow(), target);
    MachineRunDue(g_now);
}

}  // namespace machine

// Hundredths of a second since power-on, in milliseconds. A read that would repeat the
// previous one waits for the next hundredth.
uint32_t DosMilliseconds() {
    using namespace machine;
    constexpr Ticks step = 10 * kTicksPerMs;
    Ticks now = ClockNow();
    MachineRunDue(now);
    int64_t ms = now / step * 10;
    if (ms == g_lastMilliseconds) {
        Ticks next = (now / step + 1) * step;
        ClockAdvanceTo(next);
        ms = std::max(ClockNow(), next) / step * 10;
    }
    g_lastMilliseconds = ms;
    return uint32_t(ms);
}
