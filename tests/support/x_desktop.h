// SPDX-License-Identifier: GPL-2.0-or-later
// A private X display for the window tests: an Xvfb screen of its own (with openbox managing it,
// when asked for), programs started on it, and waits for what the display shows instead of fixed
// sleeps, each with a time-out generous enough for a loaded machine.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// How long a wait for a window, a size or a program's answer may take before a test fails.
constexpr std::chrono::seconds kPatience{60};

// Polls `ready` every 20 ms until it holds (true) or `timeout` has passed (false).
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = kPatience);

// A window's place and size as xwininfo tells them (the client area, on the root window).
struct XGeometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const XGeometry&) const = default;
};
std::string ToString(const XGeometry& g);

// A program started on the display: its standard output and error go to files, read at any time.
class XProgram {
public:
    ~XProgram();   // kills it when it still runs
    pid_t Pid() const { return pid_; }
    // Its exit status (128 + the signal), or -1 when it has not ended within `timeout`.
    int Wait(std::chrono::milliseconds timeout = kPatience);
    bool Running();
    std::string Out() const;
    std::string Err() const;

private:
    friend class XDesktop;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outPath_, errPath_;
};

class XDesktop {
public:
    // `screen` as WIDTHxHEIGHT ("1280x960"), 24 bits deep.
    explicit XDesktop(const std::string& screen, bool windowManager = false);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // False, with the reason, when Xvfb, openbox or the X tools are missing (Missing(): a test
    // may skip) or would not start (a test fails).
    bool Ready() const { return why_.empty(); }
    bool Missing() const { return missing_; }
    const std::string& Why() const { return why_; }
    const std::string& Display() const { return display_; }

    // `argv` started in `dir` on this display: the variables in `unset` removed, those of `env`
    // set; output into `dir`/NAME.out and NAME.err, NAME being the program's file name.
    std::unique_ptr<XProgram> Start(const std::vector<std::string>& argv, const std::string& dir,
                                    const std::map<std::string, std::string>& env,
                                    const std::vector<std::string>& unset = {});

    // A shell command on this display; its standard output. *status: its exit status.
    std::string Shell(const std::string& command, int* status = nullptr) const;

    // The first window shown whose name holds `name`, waited for; empty when none came in time.
    std::string FindWindow(const std::string& name, std::chrono::milliseconds timeout = kPatience) const;
    XGeometry Geometry(const std::string& window) const;
    // Waits until the window's geometry satisfies `good`; the last one seen.
    XGeometry WaitForGeometry(const std::string& window, const std::function<bool(const XGeometry&)>& good,
                              std::chrono::milliseconds timeout = kPatience) const;
    std::string Title(const std::string& window) const;
    // The root window's pixels, 8-bit RGB, through xwd.
    bool DumpRoot(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) const;

private:
    std::string why_, display_;
    bool missing_ = false;
    pid_t server_ = -1, manager_ = -1;
};

}  // namespace testsupport
