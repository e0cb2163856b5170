// The window front end: SDL2 on the main thread, the program on a second one.
#pragma once
#include "machine/machine.h"

namespace machine {

int WindowRun(const MachineConfig& config, ProgramMain program, int argc, char** argv);
bool WindowActive();                  // the window front end is running
void WindowPublishFrame();            // program thread: hand the screen over if it changed
[[noreturn]] void WindowExit(int status);   // any thread: close the window, end the process

}  // namespace machine
