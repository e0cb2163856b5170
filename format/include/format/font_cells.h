// SPDX-License-Identifier: GPL-2.0-or-later
// A font as two headerless resources: the glyph file (".jqf"), one cell of 10 x 13 pixels of
// 16-bit RGB565 per character, rows top first, no padding, and the width file (".jqs"), one
// advance byte per character. Character c has cell (c - 32) mod 256 in both; a pixel of 0 is
// the cell's background. Only the length of a file tells how many cells it holds.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int GLYPH_WIDTH = 10, GLYPH_HEIGHT = 13;
constexpr int GLYPH_BYTES = GLYPH_WIDTH * GLYPH_HEIGHT * 2;   // 260
constexpr int FONT_CELLS = 256;   // the cells a character byte can reach
constexpr int FONT_COUNT = 5;     // fonts 1 to 5

// The fonts' resources, 1 to 5 in load order: glyph cells and widths.
constexpr const char* FONT_GLYPH_NAMES[FONT_COUNT] = {"font1.jqf", "font2.jqf", "font3.jqf", "font4.jqf", "font5.jqf"};
constexpr const char* FONT_WIDTH_NAMES[FONT_COUNT] = {"font1.jqs", "font2.jqs", "font3.jqs", "font4.jqs", "font5.jqs"};

inline int FontCell(uint8_t c) {
    return (c - 32) & 255;
}
inline uint8_t FontCharacter(int cell) {
    return static_cast<uint8_t>((cell + 32) & 255);
}
// The offset in a glyph file of pixel (x, y) of cell `cell`: rows top first, 2 bytes a pixel.
constexpr size_t GlyphPixelAt(int cell, int x, int y) {
    return static_cast<size_t>(cell) * GLYPH_BYTES + static_cast<size_t>(y * GLYPH_WIDTH + x) * 2;
}
// The whole cells of a glyph file of `bytes` bytes; what is left over is never drawn.
inline size_t FontCellCount(size_t bytes) {
    return bytes / GLYPH_BYTES;
}
