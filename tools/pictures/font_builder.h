// The font builder behind `jqtool font` and the project build: a .jqf/.jqs pair (256 cells of
// 10 x 13 RGB565 pixels and their advance widths) from a TrueType, OpenType or BDF font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FontRgb {
    int r = 0, g = 0, b = 0;
};

// How a font is made: the options of `jqtool font`.
struct FontRecipe {
    std::string source;             // the font file
    std::string codepage = "437";   // any name iconv knows
    int size = 0;                   // pixels (TrueType); 0: the largest that fits the cell
    FontRgb top{0xE8, 0xE8, 0xE8}, bottom{0xE8, 0xE8, 0xE8};   // ink: equal for one colour
    FontRgb background{0x10, 0x10, 0x18};                      // what antialiasing is blended on
    FontRgb shadowColour{0, 0, 0};
    bool shadow = false, bold = false;
};

// Reads the recipe options of `jqtool font` (--size, --color/--colour, --gradient,
// --background, --shadow, --bold, --codepage) from a list of words.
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

struct BuiltFont {
    std::vector<uint8_t> glyphs;   // the .jqf
    std::vector<uint8_t> widths;   // the .jqs
    std::string kind;              // "size 12", "BDF" or "bitmap strike"
    int baseline = 0;              // rows above the baseline
    std::vector<std::string> notes;   // what the maker should know: clipped letters, missing ones
};

// False with a one-line *error when the font cannot be read or cannot fit the cell.
bool BuildFont(const FontRecipe& recipe, BuiltFont* out, std::string* error);
