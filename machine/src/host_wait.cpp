// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting on a thread of its own: the window front end serves the host on another.
#include "host_wait.h"

#include <thread>

namespace machine {

void HostSleepUntil(HostClock::time_point until) { std::this_thread::sleep_until(until); }

void HostWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& arrived,
                   HostClock::time_point until, bool (*ready)()) {
    if (until == HostClock::time_point::max())
        arrived.wait(lock, ready);
    else
        arrived.wait_until(lock, until, ready);
}

}  // namespace machine
