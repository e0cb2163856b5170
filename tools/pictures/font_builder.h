// SPDX-License-Identifier: GPL-2.0-or-later
// The font builder behind `jqtool font` and the project build: a .jqf/.jqs pair (256 cells of
// 10 x 13 RGB565 pixels and their advance widths) from a TrueType, OpenType or BDF font, for one
// code page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The most pixels a glyph of a source font may span either way, far beyond a 10 x 13 cell at
// any size the builder takes; a larger glyph is damaged and counts as missing.
constexpr int MOST_GLYPH_SIDE = 512;

struct FontRgb {
    int r = 0, g = 0, b = 0;
};

// How a font is made: the options of `jqtool font`.
struct FontRecipe {
    std::string source;             // a TrueType/OpenType or BDF file
    std::string codepage = "437";   // any code page iconv knows of one byte per character
    int size = 0;                   // pixels (TrueType); 0: the largest at which every text glyph fits the cell
    FontRgb top{0xE8, 0xE8, 0xE8}, bottom{0xE8, 0xE8, 0xE8};   // the ink, top and bottom row
    FontRgb background{0x10, 0x10, 0x18};                      // what antialiasing is blended on
    FontRgb shadowColour{0, 0, 0};
    bool shadow = false, bold = false;
};

// Reads the recipe options of `jqtool font` (--size, --color/--colour, --gradient, --background,
// --shadow, --shadow-color/--shadow-colour, --bold, --codepage) from a list of words.
class FontOptionReader {
public:
    // The option at args[*i]: 1 when it was one (with *i on its last word), 0 when it is no
    // recipe option, -1 with *error when its values are wrong.
    int Take(const std::vector<std::string>& args, size_t* i, FontRecipe* recipe, std::string* error);
    // Checks what the options say together; false with *error.
    bool Finish(std::string* error) const;

private:
    bool colour_ = false, gradient_ = false;
};

// The options FontOptionReader takes, as they are written: "--size PX", "--color #RRGGBB", ...
const std::vector<std::string>& FontOptionUsage();
// The message for a word that is none of them: the nearest option, if one is, and the list.
std::string UnknownFontOption(const std::string& word);

// A character of the code page that its cell does not show whole: its glyph is cut, or the
// source lacks it. Line and block drawings, which reach the cell's edges by design, are none.
struct FontFlaw {
    enum Kind { CUT_SIDES, CUT_ROWS, MISSING };
    Kind kind;
    uint8_t byte;          // its code in the code page
    char32_t character;
    std::string What(const FontRecipe& recipe) const;   // "cut at the cell's sides (10 columns)"
};

struct BuiltFont {
    std::vector<uint8_t> glyphs;      // the .jqf: 256 cells
    std::vector<uint8_t> widths;      // the .jqs: 256 widths, then the code page mark
    std::string kind;                 // "size 12", "BDF" or "bitmap strike"
    int baseline = 0;                 // rows above the baseline
    std::vector<FontFlaw> flaws;      // in the order of the cells
    std::vector<std::string> notes;   // anything else the maker should know, one line each
};

// False, with a one-line reason, when the source or an option cannot be used. The source is
// read as tools/io/tool_files.h reads a font input.
bool BuildFont(const FontRecipe& recipe, BuiltFont* out, std::string* error);
// The same from the source's bytes (BDF when they begin with STARTFONT); recipe.source only
// names the font in messages.
bool BuildFontFromBytes(const std::vector<uint8_t>& bytes, const FontRecipe& recipe, BuiltFont* out,
                        std::string* error);

// The flaws summed up, a line for the cut sides, one for the cut rows, one for the missing.
std::vector<std::string> FlawNotes(const BuiltFont& font, const FontRecipe& recipe);
