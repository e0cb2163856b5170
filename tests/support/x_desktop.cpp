// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Reaps `pid` when it has ended; its status (128 + the signal) or -1.
int Reap(pid_t pid, bool block) {
    int status = 0;
    // -1 means still running, but also a failed waitpid. A status can be collected only once, so
    // callers that need it must keep it; a program ended by SIGKILL gives 137.
    if (waitpid(pid, &status, block ? 0 : WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Stop(pid_t* pid) {
    // Besides skipping what was never started, this keeps -1 from kill, where it would address
    // every process the user may signal.
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    // The program gets five seconds to end by itself. After SIGKILL the blocking call collects it,
    // so no zombie remains.
    if (!WaitUntil([&] { return Reap(*pid, false) >= 0; }, std::chrono::seconds(5))) {
        kill(*pid, SIGKILL);
        Reap(*pid, true);
    }
    *pid = -1;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::map<std::string, std::string>& env,
            const std::vector<std::string>& unset, const std::string& out, const std::string& err, int keepFd = -1) {
    // The parent gets the pid, or -1 when fork fails. The child never returns: it ends with 120
    // when its setup fails and 121 when the program cannot be run, through _exit so that the
    // parent's exit handlers and copied output buffers are left alone.
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Done before the files are opened, so relative output paths count from `dir`.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(120);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(120);
    dup2(o, 1);
    dup2(e, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    // Inherited descriptors would keep files and pipes of the test open in the child. `keepFd` is
    // spared for a program that is told its number.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    // Removing comes first, so a name in both lists ends up set.
    for (const std::string& name : unset) unsetenv(name.c_str());
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(121);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so `ready` runs at least once even with a zero timeout. A
        // slow check can overrun the time.
        if (ready()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ToString(const XGeometry& g) {
    return std::to_string(g.w) + "x" + std::to_string(g.h) + "+" + std::to_string(g.x) + "+" + std::to_string(g.y);
}

XProgram::~XProgram() {
    // Once the status has been collected, the system may give the pid to another process, so it
    // must not be signalled.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        Reap(pid_, true);
    }
}

int XProgram::Wait(std::chrono::milliseconds timeout) {
    // The status is stored as soon as it is seen, and later calls return it without waiting. After
    // a time-out, Wait may be called again.
    if (status_ < 0) WaitUntil([&] { return (status_ = Reap(pid_, false)) >= 0; }, timeout);
    return status_;
}

bool XProgram::Running() {
    // This collects the status of an ended program, which Wait then returns.
    if (status_ < 0) status_ = Reap(pid_, false);
    return status_ < 0;
}

std::string XProgram::Out() const { return ReadText(outPath_); }
std::string XProgram::Err() const { return ReadText(errPath_); }

// Each failure leaves its reason in `why_`, which is what makes Ready false. Processes not yet
// started keep pid -1, so the destructor passes over them.
XDesktop::XDesktop(const std::string& screen, bool windowManager) {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop", "xwd"})
        if (FindProgram({tool}).empty()) {
            why_ = std::string("no ") + tool;
            missing_ = true;
            return;
        }
    if (windowManager && FindProgram({"openbox"}).empty()) {
        why_ = "no openbox";
        missing_ = true;
        return;
    }
    // Xvfb picks a free display and says which once it takes connections.
    int fds[2];
    if (pipe(fds) != 0) {
        why_ = "no pipe";
        return;
    }
    // Xvfb writes its display number to the pipe's write end, which must therefore survive the
    // closing of descriptors in the child.
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24", "-nolisten", "tcp",
                     "-noreset"},
                    "", {}, {}, "/dev/null", "/dev/null", fds[1]);
    // With this copy closed, an Xvfb that dies ends the pipe and the loop stops at once instead of
    // waiting out kPatience.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = Clock::now() + kPatience;
    while (number.find('\n') == std::string::npos && Clock::now() < end) {
        // The short poll lets the loop look at the deadline while nothing arrives.
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(fds[0]);
    // Only the newline shows that the number is complete; digits without it count as a failure.
    if (number.find('\n') == std::string::npos) {
        why_ = "Xvfb did not start";
        Stop(&server_);
        return;
    }
    // "99" and a newline become ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
    if (!windowManager) return;
    manager_ = Spawn({"openbox"}, "", {{"DISPLAY", display_}}, {}, "/dev/null", "/dev/null");
    // openbox is in charge once the root names its check window.
    if (!WaitUntil([&] { return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }))
        why_ = "openbox did not start";
}

XDesktop::~XDesktop() {
    // The window manager is a client of the server, so it goes first.
    Stop(&manager_);
    Stop(&server_);
}

std::unique_ptr<XProgram> XDesktop::Start(const std::vector<std::string>& argv, const std::string& dir,
                                          const std::map<std::string, std::string>& env,
                                          const std::vector<std::string>& unset) {
    auto program = std::make_unique<XProgram>();
    const std::string name = std::filesystem::path(argv.at(0)).filename().string();
    // The child opens these after changing into `dir`, while Out and Err read them from the test's
    // own directory, so `dir` should be absolute. Two programs of one name in the same `dir` would
    // share the files.
    program->outPath_ = dir + "/" + name + ".out";
    program->errPath_ = dir + "/" + name + ".err";
    std::map<std::string, std::string> all = env;
    // Set last, so this display wins over a DISPLAY in `env`.
    all["DISPLAY"] = display_;
    program->pid_ = Spawn(argv, dir, all, unset, program->outPath_, program->errPath_);
    return program;
}

std::string XDesktop::Shell(const std::string& command, int* status) const {
    // Exported rather than put before the command, so that it reaches every program of a pipeline
    // or list.
    std::string line = "export DISPLAY=" + display_ + "; " + command;
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    if (pipe == nullptr) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int s = pclose(pipe);
    // A shell ended by a signal gives -1, as does a failed popen.
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string XDesktop::FindWindow(const std::string& name, std::chrono::milliseconds timeout) const {
    std::string id;
    WaitUntil(
        [&] {
            // The name stands in single quotes and must not contain one. xdotool reads it as a
            // regular expression.
            std::istringstream found(Shell("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null"));
            return static_cast<bool>(found >> id);
        },
        timeout);
    return id;
}

XGeometry XDesktop::Geometry(const std::string& window) const {
    XGeometry g;
    std::istringstream in(Shell("xwininfo -id " + window + " 2>/dev/null"));
    std::string line;
    // Looks in the current line only; atoi skips the blanks after the label. A label that never
    // appears, as for a window already gone, leaves its field at -1.
    auto value = [&](const char* key, int* out) {
        size_t at = line.find(key);
        if (at != std::string::npos) *out = std::atoi(line.c_str() + at + std::string(key).size());
    };
    while (std::getline(in, line)) {
        value("Absolute upper-left X:", &g.x);
        value("Absolute upper-left Y:", &g.y);
        value("Width:", &g.w);
        value("Height:", &g.h);
    }
    return g;
}

XGeometry XDesktop::WaitForGeometry(const std::string& window, const std::function<bool(const XGeometry&)>& good,
                                    std::chrono::milliseconds timeout) const {
    XGeometry g;
    // Each poll overwrites `g`, so after a time-out the caller gets a geometry that failed `good`
    // and must check it.
    WaitUntil([&] { return good(g = Geometry(window)); }, timeout);
    return g;
}

std::string XDesktop::Title(const std::string& window) const {
    std::string title = Shell("xdotool getwindowname " + window + " 2>/dev/null");
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

bool XDesktop::DumpRoot(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) const {
    int status = -1;
    Shell("xwd -root -silent > '" + path + "'", &status);
    // The shell creates the file even when xwd fails, so the status is checked before the file is
    // read.
    return status == 0 && ReadXwd(path, width, height, rgb);
}

}  // namespace testsupport
