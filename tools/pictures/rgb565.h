// SPDX-License-Identifier: GPL-2.0-or-later
// 8-bit RGB to and from the pictures' 16-bit RGB565 pixels.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Channel widening by repeating the top bits: r8 = r5 << 3 | r5 >> 2, g8 = g6 << 2 | g6 >> 4.
inline uint8_t Widen5(unsigned v5) { return static_cast<uint8_t>(v5 << 3 | v5 >> 2); }
inline uint8_t Widen6(unsigned v6) { return static_cast<uint8_t>(v6 << 2 | v6 >> 4); }

inline void WidenRgb565(uint16_t pixel, uint8_t* rgb) {
    rgb[0] = Widen5(pixel >> 11);
    rgb[1] = Widen6(pixel >> 5 & 63);
    rgb[2] = Widen5(pixel & 31);
}

// Rounded to the nearest RGB565 value; may be 0.
inline uint16_t RoundRgb565(unsigned r, unsigned g, unsigned b) {
    unsigned r5 = (r * 31 + 127) / 255, g6 = (g * 63 + 127) / 255, b5 = (b * 31 + 127) / 255;
    return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5);
}

// Rounded like RoundRgb565, but a colour that would become 0 (the transparent key) becomes the
// nearest non-zero colour after widening: 0x0020 (green 4/255) for black, 0x0800 or 0x0001 when
// the colour leans far enough to red or blue. Ties go to green, then blue, then red.
inline uint16_t InkRgb565(unsigned r, unsigned g, unsigned b) {
    uint16_t pixel = RoundRgb565(r, g, b);
    if (pixel != 0) return pixel;
    static const uint16_t candidates[] = {0x0020, 0x0001, 0x0800, 0x0021, 0x0820, 0x0801, 0x0821};
    uint16_t best = candidates[0];
    long bestDistance = -1;
    for (uint16_t c : candidates) {
        uint8_t w[3];
        WidenRgb565(c, w);
        long dr = long(w[0]) - long(r), dg = long(w[1]) - long(g), db = long(w[2]) - long(b);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

// "#RRGGBB" (or "RRGGBB") into 8-bit channels; false when it is not that.
inline bool ParseHexColour(const char* text, int* r, int* g, int* b) {
    if (*text == '#') ++text;
    if (std::strlen(text) != 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    unsigned long v = std::strtoul(text, nullptr, 16);
    *r = int(v >> 16 & 255);
    *g = int(v >> 8 & 255);
    *b = int(v & 255);
    return true;
}
