// SPDX-License-Identifier: GPL-2.0-or-later
// A program started to be measured: its CPU time and its memory, as the kernel counts them.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class HostProcess {
public:
    // Starts argv[0] with `argv` in `folder`, its environment this process's plus `env`
    // ("NAME=VALUE"; "NAME" alone removes it); output goes to /dev/null.
    HostProcess(const std::vector<std::string>& argv, const std::string& folder,
                const std::vector<std::string>& env);
    ~HostProcess();   // stops it
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Nanoseconds it has run so far, user and system, all its threads, those that have ended
    // too (its process CPU clock); -1 once it has been reaped.
    int64_t CpuNs() const;
    // Times its live threads have gone to sleep and been woken.
    int64_t Wakes() const;
    int64_t RssKb() const { return StatusKb("VmRSS:"); }
    int64_t PeakRssKb() const { return StatusKb("VmHWM:"); }
    void Pause();     // SIGSTOP, returning once it has stopped: its CPU time stands still until Resume
    void Resume();
    // Waits for its end. True when it ended with status 0; `cpuNs`, when given, is then its
    // whole CPU time, read before it is reaped.
    bool Wait(int64_t* cpuNs = nullptr);
    void Stop();      // SIGKILL and reaped; harmless when it has ended

private:
    int64_t StatusKb(const char* field, const std::string& task = "") const;

    pid_t pid_ = -1;
};

// Seconds on the monotonic clock.
double MonotonicSeconds();
