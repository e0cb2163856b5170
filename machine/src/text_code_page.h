// SPDX-License-Identifier: GPL-2.0-or-later
// The code page of the text screen and the console, as a DOS PC's was set with
// `mode con codepage select=N`: the font the screen is drawn in, and the characters of the host's
// copies of it (the terminal, a script's `screen`).
#pragma once
#include <cstddef>
#include <cstdint>

#include "font8x16.h"

namespace machine {

// The code page of that number, or nullptr when the machine has no font for it.
const TextCodePage* FindTextCodePage(int number);
// At power-on: a number FindTextCodePage knows, else 437.
void TextCodePageSelect(int number);
const TextCodePage& TextCodePageInUse();
// A byte's UTF-8 in the code page in use (1 to 3 bytes): byte 0 as a space, a byte the code page
// has no character for as U+FFFD.
size_t Utf8Of(uint8_t byte, char out[4]);
// The other way: the byte that shows `character` in the code page in use (printable ASCII and the
// line feed as themselves), '?' when it has none.
uint8_t ByteOf(uint32_t character);

}  // namespace machine
