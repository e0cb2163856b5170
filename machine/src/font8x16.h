// SPDX-License-Identifier: GPL-2.0-or-later
// The 8 x 16 text font in code page 437 order, made at build time from a console font.
#pragma once
#include <cstdint>

namespace machine {

extern const uint8_t kFont8x16[256][16];   // rows top to bottom, bit 7 the left pixel

}  // namespace machine
