// SPDX-License-Identifier: GPL-2.0-or-later
// Where the machine meets the host: a window, a page of a web browser, or nothing at all (headless).
#pragma once
#include <memory>

#include "machine/machine.h"

namespace machine {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Runs `program` on the powered machine; the process's exit status.
    virtual int Run(ProgramMain program, int argc, char** argv) = 0;
    // Program thread, once a display refresh (as the program goes to sleep, or as the refresh
    // ends when it does not) and before it waits for the host: what the screen shows may have
    // changed.
    virtual void ScreenChanged() = 0;
    // The host can bring input while the program waits for it.
    virtual bool BringsInput() const = 0;
    // Any thread, after the machine's shutdown: puts the host right and ends the process.
    [[noreturn]] virtual void End(int status) = 0;
};

// The front end of a machine that has a display: the window, or the browser's page in the web
// build.
std::unique_ptr<FrontEnd> HostFrontEnd(const MachineConfig& config);

}  // namespace machine
