// SPDX-License-Identifier: GPL-2.0-or-later
// The headless front end: the program's return or exit is the process's.
#include "headless_front_end.h"

#include <cstdlib>

#include "power.h"

namespace machine {

int HeadlessFrontEnd::Run(ProgramMain program, int argc, char** argv) {
    int status = ProgramEnded(program(argc, argv));
    MachineShutdown();
    return status;
}

void HeadlessFrontEnd::End(int status) { std::exit(status); }

}  // namespace machine
