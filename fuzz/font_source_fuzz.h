// The font command's cells from a source font's bytes, shared by the TrueType and BDF targets.
#pragma once
#include <cstdint>
#include <vector>

#include "format/font_cells.h"
#include "tools/pictures/font_build.h"

namespace fuzz {

// Builds the cells with `options`; a font that is made has 256 cells and 256 widths, none wider
// than a cell.
inline void BuildAndCheck(const std::vector<uint8_t>& bytes, FontOptions options) {
    options.source = "font";
    BuiltFont font;
    if (BuildFont(bytes, &options, &font) >= 0) return;
    if (font.glyphs.size() != size_t(FONT_CELLS) * GLYPH_BYTES || font.widths.size() != size_t(FONT_CELLS))
        __builtin_trap();
    for (uint8_t w : font.widths)
        if (w > GLYPH_WIDTH) __builtin_trap();
}

}  // namespace fuzz
