// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files of 0x00RRGGBB pixels, made in memory (libpng on the desktop, png_encoder.h on the
// web); they are written as every host file is (machine/host_files.h) or, for screenshots, into
// a file made exclusively.
#pragma once
#include <cstdint>
#include <vector>

namespace machine {

// The PNG file's bytes; false when it could not be made.
bool MakePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* out);

}  // namespace machine
