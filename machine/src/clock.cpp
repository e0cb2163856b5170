// The machine clock and the run-time's millisecond clock.
#include "clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "machine/runtime.h"
#include "power.h"

namespace machine {
namespace {

using Host = std::chrono::steady_clock;

ClockKind g_kind = ClockKind::Virtual;
Ticks g_now = 0;                     // virtual time; for the real clock, a floor
Host::time_point g_start;
int64_t g_lastMilliseconds = -1;

Ticks HostTicks() {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Host::now() - g_start);
    return elapsed.count() * kTicksPerSecond / 1000000;
}

void SleepUntil(Ticks t) {
    auto at = g_start + std::chrono::microseconds(t * 1000000 / kTicksPerSecond + 1);
    std::this_thread::sleep_until(at);
}

}  // namespace

void ClockStart(ClockKind kind) {
    g_kind = kind;
    g_now = 0;
    g_start = Host::now();
    g_lastMilliseconds = -1;
}

ClockKind ClockMode() { return g_kind; }

Ticks ClockNow() {
    if (g_kind == ClockKind::Real) g_now = std::max(g_now, HostTicks());
    return g_now;
}

void ClockAdvanceTo(Ticks target) {
    if (g_kind == ClockKind::Virtual) {
        while (g_now < target) {
            // Something due that cannot run now (a wait from inside due work) is passed over.
            Ticks next = MachineNextDue();
            g_now = next > g_now ? std::min(target, next) : target;
            MachineRunDue(g_now);
        }
        MachineRunDue(g_now);
        return;
    }
    for (;;) {
        Ticks now = ClockNow();
        MachineRunDue(now);
        if (now >= target) break;
        Ticks next = MachineNextDue();
        MachineBeforeSleep();
        SleepUntil(next > now ? std::min(target, next) : target);
    }
    // The change was due: report it even when the host woke us late.
    g_now = std::max(g_now, target);
}

void ClockSkipTo(Ticks target) {
    if (g_kind == ClockKind::Virtual) return ClockAdvanceTo(target);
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
