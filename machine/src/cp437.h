// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437, the PC's own character set (for font_gen, which makes the text screen's fonts).
#pragma once
#include <cstdint>

namespace machine {

extern const uint16_t kCp437[256];            // byte -> Unicode (0 stays 0)

}  // namespace machine
