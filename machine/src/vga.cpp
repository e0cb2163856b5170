// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA status port 3DAh: bit 3 is set during the first 45 of 525 lines of each refresh.
#include <algorithm>

#include "clock.h"
#include "machine/ports.h"
#include "vga.h"

namespace machine {
namespace {

int g_lastRetrace = -1;

bool InRetrace(Ticks t) { return t % kRefreshTicks < kRetraceTicks; }

Ticks NextRetraceChange(Ticks t) {
    Ticks start = t - t % kRefreshTicks;
    return InRetrace(t) ? start + kRetraceTicks : start + kRefreshTicks;
}

}  // namespace

void VgaReset() { g_lastRetrace = -1; }

}  // namespace machine

uint8_t inp(uint16_t port) {
    using namespace machine;
    if (port != 0x3DA) return 0xFF;
    Ticks now = ClockNow();
    MachineRunDue(now);
    int retrace = InRetrace(now);
    if (retrace == g_lastRetrace) {
        // Polling for a change: let time pass until it happens. The end of a retrace passes at
        // once: a wait for the next start follows it, so the process wakes once a refresh.
        Ticks change = NextRetraceChange(now);
        if (retrace) ClockSkipTo(change);
        else ClockAdvanceTo(change);
        retrace = InRetrace(change);
    }
    g_lastRetrace = retrace;
    return retrace ? 0x08 : 0x00;
}
