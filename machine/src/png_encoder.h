// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files in memory without a compression library: 8-bit RGB, the pixel data stored
// uncompressed (deflate's stored blocks), for builds that have no libpng.
#pragma once
#include <cstdint>
#include <vector>

namespace machine {

// The PNG file of width x height 0x00RRGGBB pixels.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height);

}  // namespace machine
