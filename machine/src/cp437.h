// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437, the machine's character set.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

extern const uint16_t kCp437[256];            // byte -> Unicode (0 stays 0)
size_t Utf8Of(uint8_t byte, char out[4]);     // its UTF-8 bytes; returns 1 to 3

}  // namespace machine
