// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the file service: the drive of this power-on.
#pragma once
#include <string>

#include "machine/machine.h"

namespace machine {

// False with a message when the drive cannot be set up as given.
bool FilesReset(const DriveConfig& drive, std::string* error);

// Two lines for standard error after the program ended with `status`: the files it could not
// open since the reset, and where it looked. Empty when every open succeeded.
std::string FilesFailureReport(int status);

}  // namespace machine
