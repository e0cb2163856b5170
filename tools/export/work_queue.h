// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs run on the machine's cores: the export's page images, audio and compressed copies. A job
// touches only what it was given; results go back through what it captured, under the caller's
// own locking.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkQueue {
public:
    // `workers` threads (at least 1); Add waits while `most` jobs wait to run, which bounds the
    // memory they hold.
    WorkQueue(unsigned workers, size_t most);
    ~WorkQueue();   // waits for every job

    void Add(std::function<void()> job);
    void Wait();   // until every job added so far has run

    // The cores of this machine, less the one the caller keeps.
    static unsigned Workers();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_, room_, done_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t most_, running_ = 0;
    bool stop_ = false;
};
