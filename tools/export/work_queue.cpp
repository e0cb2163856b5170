// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/work_queue.h"

#include <algorithm>

// Runs jobs on a fixed set of threads fed from a bounded queue, oldest first. Add blocks while the
// queue is full; a worker that takes a job makes room for it, runs the job outside the lock, then
// signals Wait. All shared state is guarded by the one mutex.
WorkQueue::WorkQueue(unsigned workers, size_t most) : most_(std::max<size_t>(most, 1)) {
    for (unsigned k = 0; k < std::max(workers, 1u); k++) threads_.emplace_back([this] { Work(); });
}

WorkQueue::~WorkQueue() {
    // The queue is drained before stop_ is set, and the threads are joined before the members they
    // use go away.
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkQueue::Add(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < most_; });
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

void WorkQueue::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
}

unsigned WorkQueue::Workers() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}

void WorkQueue::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            // Reached with an empty queue only when stopping, so no queued job is dropped.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock as the removal, so Wait cannot see an empty queue and
            // miss this job.
            running_++;
        }
        room_.notify_one();
        job();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_--;
        }
        done_.notify_all();
    }
}
