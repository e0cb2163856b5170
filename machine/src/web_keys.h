// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's keys as the PC's: a key event's `key` value in the script language.
#pragma once
#include <string>

namespace machine {

// "Escape" -> "Esc", "ArrowUp" -> "Up", "F5", "a", "B" (the browser gives letters their case),
// "7"; empty for a key the PC keyboard of the machine does not have.
std::string WebKeyName(const std::string& key);

}  // namespace machine
