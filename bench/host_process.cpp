// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

// Forks a child that runs the given program, then measures it through its CPU clock and /proc. The
// parent leaves the constructor at once, so a failed chdir or exec shows only as the child's exit
// status, 120 or 127. A positive pid_ means not yet reaped; Running, Wait and Stop reap the child
// and set it to -1, which also guards against signalling a reused pid.
HostProcess::HostProcess(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::string>& env) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(folder.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& setting : env) {
        size_t equals = setting.find('=');
        if (equals == std::string::npos) unsetenv(setting.c_str());
        else setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

HostProcess::~HostProcess() { Stop(); }

bool HostProcess::Running() {
    if (pid_ <= 0) return false;
    int status;
    // Zero means still running. Otherwise this call has reaped the child and its status is
    // dropped, so a later Wait returns false.
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

int64_t HostProcess::CpuNs() const {
    clockid_t clock;
    timespec t;
    if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t HostProcess::Wakes() const {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error))
        total += StatusKb("voluntary_ctxt_switches:", "/task/" + task.path().filename().string());
    return total;
}

// A number field of /proc/PID/status (or of one of its tasks'): kB for the memory fields.
int64_t HostProcess::StatusKb(const char* field, const std::string& task) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + task + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) != 0) continue;
        // Extraction skips the padding and stops at the unit: "VmRSS:   1234 kB" gives 1234.
        std::istringstream value(line.substr(std::string(field).size()));
        int64_t kb = 0;
        value >> kb;
        return kb;
    }
    return 0;
}

void HostProcess::Pause() {
    if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return;
    siginfo_t info{};
    // WEXITED keeps this from blocking forever if the child ends instead of stopping; WNOWAIT
    // leaves that end for Wait or Running to collect.
    waitid(P_PID, id_t(pid_), &info, WSTOPPED | WEXITED | WNOWAIT);   // until it has stopped
}

void HostProcess::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

bool HostProcess::Wait(int64_t* cpuNs) {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) != 0) return false;
    if (cpuNs) *cpuNs = CpuNs();   // an ended process keeps its clock until it is reaped
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Death by a signal counts as failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void HostProcess::Stop() {
    if (pid_ <= 0) return;
    // SIGKILL also ends a child that Pause has stopped, so the blocking waitpid returns without a
    // Resume.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

double MonotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
