// Inside the file service: the drive of this power-on.
#pragma once
#include <string>

#include "machine/machine.h"

namespace machine {

// False with a message when the drive cannot be set up as given.
bool FilesReset(const DriveConfig& drive, std::string* error);

}  // namespace machine
