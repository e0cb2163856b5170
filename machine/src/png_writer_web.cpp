// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files without libpng: the encoder's bytes.
#include "png_encoder.h"
#include "png_writer.h"

namespace machine {

bool MakePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* out) {
    *out = EncodePng(pixels, width, height);
    return true;
}

}  // namespace machine
