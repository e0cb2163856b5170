// What `jqtool font` makes of a font's bytes, for the command and the fuzz target.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int MAPPED_CELLS = 224;   // cells 0..223 hold characters 32..255
// The most pixels a glyph of a source font may span either way, far beyond a 10 x 13 cell at
// any size the command takes; a larger glyph is damaged and counts as missing.
constexpr int MOST_GLYPH_SIDE = 512;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct FontOptions {
    std::string source, out, codepage = "437", preview;   // source: the name in messages
    int size = 0;                                          // 0: the largest that fits
    Rgb top{0xE8, 0xE8, 0xE8}, bottom{0xE8, 0xE8, 0xE8}, background{0x10, 0x10, 0x18};
    Rgb shadowColour{0, 0, 0};
    bool shadow = false, bold = false;
};

struct BuiltFont {
    std::vector<uint8_t> glyphs;   // 256 cells of 260 bytes
    std::vector<uint8_t> widths;   // 256 advances
    int baseline = 0;              // rows above it in the cell
    std::string kind;              // "BDF", "size 12", "bitmap strike"
};

// The cells of a TrueType/OpenType or BDF font (BDF when the bytes begin with STARTFONT). -1 when
// made, else the command's status after one line on standard error. `o->size` is set when 0.
int BuildFont(const std::vector<uint8_t>& bytes, FontOptions* o, BuiltFont* out);
