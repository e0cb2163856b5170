// SPDX-License-Identifier: GPL-2.0-or-later
// A reader for BDF bitmap fonts (the X11 text format), enough for the font command.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BdfGlyph {
    int width = 0;            // bitmap size
    int height = 0;
    int xOffset = 0;          // left edge relative to the pen
    int yOffset = 0;          // bottom edge relative to the baseline, up is positive
    int advance = 0;          // DWIDTH x
    std::vector<uint8_t> ink; // width * height, 1 for a set pixel, rows top first
};

struct BdfFont {
    int ascent = 0;           // FONT_ASCENT, or the bounding box when absent
    int descent = 0;
    std::string registry;     // CHARSET_REGISTRY and CHARSET_ENCODING, without quotes
    std::string encoding;
    std::map<uint32_t, BdfGlyph> glyphs;   // by ENCODING as the file gives it
};

// True when the bytes begin like a BDF file.
bool LooksLikeBdf(const std::vector<uint8_t>& bytes);

// Parses a whole file. On failure returns false with "line N: reason" in *error.
bool ParseBdf(const std::vector<uint8_t>& bytes, BdfFont* out, std::string* error);
