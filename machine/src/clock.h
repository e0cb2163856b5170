// SPDX-License-Identifier: GPL-2.0-or-later
// Machine time: one clock for the retrace, the millisecond clock, scripts and sound.
#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace machine {

// One tick is 1/63000 s, so a refresh (1/60 s), its retrace (45 of 525 lines) and 10 ms
// are all whole numbers of ticks.
using Ticks = int64_t;
constexpr Ticks kTicksPerSecond = 63000;
constexpr Ticks kTicksPerMs = 63;
constexpr Ticks kRefreshTicks = 1050;
constexpr Ticks kRetraceTicks = 90;
constexpr Ticks kNever = INT64_MAX;

void ClockStart(ClockKind kind);
// Any thread: from the program's next look at the clock on, time jumps to whatever is due
// next, as the virtual clock's does (the window was closed: nobody watches any more).
void ClockRunFree();
ClockKind ClockMode();
Ticks ClockNow();                     // the real clock follows the host's monotonic clock
// Lets time pass until `target`: the virtual clock jumps, the real one sleeps; whatever
// falls due on the way (script commands, sound, frames, power-off) runs at its time.
void ClockAdvanceTo(Ticks target);
// The same without waiting for the host: the real clock runs ahead of the host's, by at most
// the step, until a later wait lets the host catch up. For steps of a few milliseconds.
void ClockSkipTo(Ticks target);

// Supplied by the machine: the next time something is due, and running what is due.
Ticks MachineNextDue();
void MachineRunDue(Ticks now);

}  // namespace machine
