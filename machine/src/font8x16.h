// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen's code pages, each with its 8 x 16 font, made at build time from console fonts.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

struct TextCodePage {
    uint16_t number;          // 437, 852, ... as `mode con codepage select=N` took it
    uint16_t chars[256];      // the character each byte shows; 0 for byte 0 and bytes with none
    uint16_t glyphs[256];     // each byte's glyph in kTextGlyphs
};

extern const uint8_t kTextGlyphs[][16];   // rows top to bottom, bit 7 the left pixel
extern const TextCodePage kTextCodePages[];   // 437 first
extern const size_t kTextCodePageCount;

}  // namespace machine
