// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the keyboard: the BIOS key buffer, fed by scripts and by the host's key events.
#pragma once
#include <cstdint>
#include <string>

namespace machine {

constexpr int kKeyBufferEntries = 32;

void KeyboardReset();
// Any thread. False when the buffer is full (the key is lost, as on a PC).
bool KeyboardPush(uint8_t ascii, uint8_t scan);
// A key name of the script language ("Esc", "F5", "a", "7") -> its BIOS entry.
bool KeyByName(const char* name, uint8_t* ascii, uint8_t* scan);
// Any thread: one key-buffer entry for the key of that name. False when the name is unknown
// or the buffer is full.
bool KeyboardType(const std::string& name);
// The program is about to wait for the host (window front end); wakes a waiting DosGetch.
void KeyboardWake();

}  // namespace machine
