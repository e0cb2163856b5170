// SPDX-License-Identifier: GPL-2.0-or-later
// How the program's thread waits for the host: a sleep, or a wait for input. On the desktop
// the thread blocks; in a browser the page gets its turn meanwhile.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace machine {

using HostClock = std::chrono::steady_clock;

void HostSleepUntil(HostClock::time_point until);

// Returns once `ready()` holds (tested with `lock` held) or `until` has passed; max() waits
// for `ready` alone. Whoever brings input notifies `arrived`.
void HostWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& arrived,
                   HostClock::time_point until, bool (*ready)());

}  // namespace machine
