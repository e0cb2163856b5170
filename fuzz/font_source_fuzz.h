// SPDX-License-Identifier: GPL-2.0-or-later
// The font builder's cells from a source font's bytes, shared by the TrueType and BDF targets.
#pragma once
#include <cstdint>
#include <vector>

#include "format/font_cells.h"
#include "tools/codepage/code_page.h"
#include "tools/pictures/font_builder.h"

namespace fuzz {

// Builds the cells with `recipe`; a font that is made has 256 cells and 256 widths, none wider
// than a cell, then the code page's mark.
inline void BuildAndCheck(const std::vector<uint8_t>& bytes, FontRecipe recipe) {
    recipe.source = "font";
    BuiltFont font;
    std::string error;
    if (!BuildFontFromBytes(bytes, recipe, &font, &error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    const size_t mark = CodePageMark(recipe.codepage).size();
    if (font.glyphs.size() != size_t(FONT_CELLS) * GLYPH_BYTES || font.widths.size() != size_t(FONT_CELLS) + mark)
        __builtin_trap();
    for (int i = 0; i < FONT_CELLS; i++)
        if (font.widths[size_t(i)] > GLYPH_WIDTH) __builtin_trap();
}

}  // namespace fuzz
