// SPDX-License-Identifier: GPL-2.0-or-later
// The host's keys as the PC's: an SDL key event's name in the script language.
#pragma once
#include <string>

struct SDL_Keysym;

namespace machine {

// "Esc", "F5", "a", "B", "7"; empty for a key the PC keyboard of the machine does not have.
std::string HostKeyName(const SDL_Keysym& sym);

}  // namespace machine
