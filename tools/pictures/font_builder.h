// The font builder behind `jqtool font`: a .jqf/.jqs pair (256 cells of 10 x 13 RGB565 pixels and
// their advance widths) from a TrueType, OpenType or BDF font, for one code page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FontRgb {
    int r = 0, g = 0, b = 0;
};

struct FontOptions {
    std::string source;          // a TrueType/OpenType or BDF file
    std::string codepage = "437";
    int size = 0;                // pixels (TrueType); 0: the largest at which every text glyph fits the cell
    FontRgb top{0xE8, 0xE8, 0xE8}, bottom{0xE8, 0xE8, 0xE8};   // the ink, top and bottom row
    FontRgb background{0x10, 0x10, 0x18};                       // what antialiasing is blended on
    FontRgb shadowColour{0, 0, 0};
    bool shadow = false, bold = false;
};

struct FontBuild {
    std::vector<uint8_t> glyphs;      // the .jqf: 256 cells
    std::vector<uint8_t> widths;      // the .jqs: 256 widths, then the code page mark
    std::vector<std::string> notes;   // glyphs cut or missing, one line each
    std::string summary;              // e.g. "size 10, baseline under row 10"
};

// False, with a one-line reason, when the source or an option cannot be used.
bool BuildFont(const FontOptions& options, FontBuild* out, std::string* error);
