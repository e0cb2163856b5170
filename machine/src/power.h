// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the machine: power, the due work of machine time, and the way out.
#pragma once
#include "front_end.h"
#include "machine/machine.h"

namespace machine {

// Builds every device from `config` for `frontEnd`. Exits with status 2 on an unreadable or
// bad script, a bad drive or an unknown key name of the window's.
// `powerOffRule`: power off 10 s of machine time after the script has ended.
void PowerOn(const MachineConfig& config, FrontEnd* frontEnd, bool powerOffRule);
const MachineConfig& Config();
// Ends the process with `status` after sound, window and terminal are put right.
[[noreturn]] void MachineExit(int status);
// The host (a window) can bring keys while the program waits for one.
bool MachineHasHost();
// The program is about to sleep until the host wakes it: show the screen as it is.
void MachineBeforeBlock();
// The program has ended with `status` (returned, or DosExit): the script's lastscreen files are
// written, and when it failed, standard error says what it could not open, with the host's note
// (MachineConfig::failureNote). Returns `status`.
int ProgramEnded(int status);
// What ProgramEnded said; empty when the program has not failed.
const std::string& FailureReport();
// Text mode, and `text` (UTF-8 lines) on its screen from the top: the host's last words in the
// window.
void ShowOnTextScreen(const std::string& text);
// The program is about to sleep for machine time to pass: the screen it has just drawn goes to
// the host now rather than at the end of the refresh, once a refresh.
void MachineBeforeSleep();
// The program took an input: tells the host's watcher, if there is one.
void MachineTook(const TakenInput& input);
// Sound finished and output flushed; what every way out does first.
void MachineShutdown();

}  // namespace machine
