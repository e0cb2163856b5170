// SPDX-License-Identifier: GPL-2.0-or-later
// The font command on a TrueType or OpenType font through FreeType. Input: one byte of options
// (bit 0 bold, bit 1 shadow, the rest the pixel size: 0 for the largest that fits, else 4 to 64),
// then the font.
#include <algorithm>

#include "fuzz/font_source_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    FontRecipe options;
    options.bold = data[0] & 1;
    options.shadow = data[0] & 2;
    options.size = data[0] >> 2 ? 4 + (data[0] >> 2) % 61 : 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (bytes.size() >= 9 && std::equal(bytes.begin(), bytes.begin() + 9, "STARTFONT")) return 0;   // the BDF target's
    fuzz::BuildAndCheck(bytes, options);
    return 0;
}
