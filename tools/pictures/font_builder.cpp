// SPDX-License-Identifier: GPL-2.0-or-later
// The font builder: glyphs from FreeType or the BDF reader, measured to fit the 10 x 13 cell,
// then composed over the background with the ink, gradient and shadow of the recipe.
#include "tools/pictures/font_builder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "format/font_cells.h"
#include "tools/codepage/code_page.h"
#include "tools/spelling/spelling.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/bdf_font.h"
#include "tools/pictures/rgb565.h"

namespace {

constexpr int kSmallestSize = 4;      // of --size
constexpr int MAPPED_CELLS = 224;     // cells 0..223 hold characters 32..255
constexpr int COVERAGE_FLOOR = 16;    // antialiasing below this (of 255) is left transparent

using Rgb = FontRgb;

// A failure of the builder: the reason into *error; false.
bool Refuse(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

bool ParseColour(const char* text, Rgb* out) {
    return ParseHexColour(text, &out->r, &out->g, &out->b);
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Unicode of each byte 32..255 of the code page; 0 where the byte is no printable character.
bool MapCodePage(const std::string& name, char32_t* map, std::string* error) {
    CodePage page;
    if (!page.Load(name, error)) return false;
    for (int i = 0; i < MAPPED_CELLS; ++i) {
        char32_t c = page.Char(uint8_t(i + 32));
        map[i] = IsControl(c) ? 0 : c;
    }
    return true;
}

// One glyph as coverage (0..255) relative to the pen and the baseline.
struct Glyph {
    bool present = false;
    int width = 0, height = 0;
    int left = 0;      // columns right of the pen
    int top = 0;       // rows above the baseline of the bitmap's top row
    int advance = 0;
    std::vector<uint8_t> coverage;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual bool Get(char32_t c, Glyph* out) = 0;
};

class FreeTypeSource : public GlyphSource {
public:
    ~FreeTypeSource() override {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    // The bytes stay in use while the face is open.
    bool Open(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
        if (FT_Init_FreeType(&library)) {
            *error = "cannot start FreeType";
            return false;
        }
        if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face)) {
            face = nullptr;
            *error = path + ": not a font FreeType or the BDF reader can read";
            return false;
        }
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
            *error = path + ": the font has no Unicode character map";
            return false;
        }
        return true;
    }
    bool Scalable() const { return FT_IS_SCALABLE(face); }
    bool SetSize(int pixels, std::string* error) {
        if (!FT_IS_SCALABLE(face)) {
            for (int i = 0; i < face->num_fixed_sizes; ++i)
                if ((face->available_sizes[i].y_ppem + 32) / 64 == pixels || pixels == 0) {
                    if (FT_Select_Size(face, i) == 0) return true;
                }
            *error = "the bitmap font has no strike of " + std::to_string(pixels) + " pixels";
            return false;
        }
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) {
            *error = "cannot set pixel size " + std::to_string(pixels);
            return false;
        }
        return true;
    }
    void SetBold(bool on, int pixels) { boldStrength = on ? std::max(64, pixels * 4) : 0; }

    bool Get(char32_t c, Glyph* out) override {
        *out = Glyph();
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        if (index == 0) return false;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL)) return false;
        FT_GlyphSlot slot = face->glyph;
        FT_Pos advance = slot->advance.x;
        if (boldStrength && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_EmboldenXY(&slot->outline, boldStrength, 0);
            advance += boldStrength;
        }
        // A glyph many times the size asked for is damaged, and drawing it would take long:
        // it counts as missing.
        const long most = std::min<long>(MOST_GLYPH_SIDE, 4L * face->size->metrics.y_ppem + 16);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            if (box.xMax - box.xMin > 64 * most || box.yMax - box.yMin > 64 * most) return false;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
        const FT_Bitmap& bm = slot->bitmap;
        if (long(bm.width) > most || long(bm.rows) > most) return false;
        out->present = true;
        out->width = int(bm.width);
        out->height = int(bm.rows);
        out->left = slot->bitmap_left;
        out->top = slot->bitmap_top;
        out->advance = int((advance + 32) >> 6);
        out->coverage.assign(size_t(out->width) * out->height, 0);
        for (int y = 0; y < out->height; ++y) {
            const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (int x = 0; x < out->width; ++x) {
                int v;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = bm.num_grays > 1 ? row[x] * 255 / (bm.num_grays - 1) : row[x];
                else
                    v = 0;
                out->coverage[size_t(y) * out->width + x] = uint8_t(v);
            }
        }
        return true;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Pos boldStrength = 0;
};

class BdfSource : public GlyphSource {
public:
    bool Open(const std::vector<uint8_t>& bytes, const std::string& path, std::vector<std::string>* notes,
              std::string* error) {
        if (!ParseBdf(bytes, &font, error)) {
            *error = path + ": " + *error;
            return false;
        }
        // Fonts in another charset than Unicode (or Latin-1, its first 256) are mapped through iconv.
        std::string registry = font.registry, encoding = font.encoding;
        for (char& ch : registry) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (registry.empty() || registry == "ISO10646" ||
            (registry == "ISO8859" && encoding == "1"))
            return true;
        std::string charset = font.registry + "-" + font.encoding;
        iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
        if (cd == iconv_t(-1)) {
            notes->push_back(path + ": charset " + charset + " unknown to iconv; codes taken as Unicode");
            return true;
        }
        std::map<uint32_t, BdfGlyph> unicode;
        for (auto& [code, glyph] : font.glyphs) {
            if (code > 255) continue;
            char in = char(code);
            unsigned char out[8];
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 4)
                unicode[out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24] = glyph;
        }
        iconv_close(cd);
        font.glyphs.swap(unicode);
        return true;
    }
    void SetBold(bool on) { bold = on; }

    bool Get(char32_t c, Glyph* out) override {
        *out = Glyph();
        auto it = font.glyphs.find(uint32_t(c));
        if (it == font.glyphs.end()) return false;
        const BdfGlyph& g = it->second;
        int extra = bold ? 1 : 0;
        out->present = true;
        out->width = g.width + extra;
        out->height = g.height;
        out->left = g.xOffset;
        out->top = g.yOffset + g.height;
        out->advance = g.advance + extra;
        out->coverage.assign(size_t(out->width) * out->height, 0);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.ink[size_t(y) * g.width + x]) {
                    out->coverage[size_t(y) * out->width + x] = 255;
                    if (bold) out->coverage[size_t(y) * out->width + x + 1] = 255;
                }
        return true;
    }

private:
    BdfFont font;
    bool bold = false;
};


using Options = FontRecipe;

// Rows above and below the baseline that the glyphs of the given characters reach.
void Measure(GlyphSource* source, const std::vector<char32_t>& chars, int* above, int* below) {
    *above = 0;
    *below = 0;
    Glyph g;
    for (char32_t c : chars)
        if (source->Get(c, &g) && g.height > 0) {
            *above = std::max(*above, g.top);
            *below = std::max(*below, g.height - g.top);
        }
}

std::vector<char32_t> Chars(const char* ascii) {
    std::vector<char32_t> out;
    for (const char* p = ascii; *p; ++p) out.push_back(char32_t(*p));
    return out;
}

// The letters of the code page, accented capitals included.
std::vector<char32_t> Letters(const char32_t* map) {
    std::vector<char32_t> out = Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < MAPPED_CELLS; ++i) {
        char32_t c = map[i];
        if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x391 && c <= 0x3C9) ||
            (c >= 0x400 && c <= 0x4FF))
            out.push_back(c);
    }
    return out;
}

// The characters of text in the code page: letters, digits, punctuation and signs below
// U+2000. Above it lie the line and block drawings, which are meant to touch the cell's edges,
// and signs such as the peseta.
std::vector<char32_t> TextChars(const char32_t* map) {
    std::vector<char32_t> out;
    for (int i = 0; i < MAPPED_CELLS; ++i)
        if (map[i] > 0x20 && map[i] < 0x2000) out.push_back(map[i]);
    return out;
}

// The ink's columns of a glyph (coverage at the floor or more); false when it has none.
bool InkColumns(const Glyph& g, int* left, int* right) {
    *left = g.width;
    *right = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.coverage[size_t(y) * g.width + x] >= COVERAGE_FLOOR) {
                *left = std::min(*left, x);
                *right = std::max(*right, x);
            }
    return *right >= 0;
}

// Whether every glyph of `chars` fits the cell whole: its rows, and its ink and shadow columns.
// The baseline leaves room below for the deepest glyph of text (or, when that cannot be, of the
// letters with descenders); the capitals must fit above it. False when they do not.
bool RowsFit(GlyphSource* source, const std::vector<char32_t>& text, int rows, int* baseline, int* capTop,
             int* below) {
    int above, unused;
    Measure(source, text, &above, below);
    Measure(source, Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), capTop, &unused);
    if (above + *below > rows) Measure(source, Chars("gjpqy_"), &unused, below);
    *baseline = rows - *below;
    return *capTop <= *baseline;
}

bool AllFit(GlyphSource* source, const std::vector<char32_t>& chars, int rows, int shadow) {
    int above, below;
    Measure(source, chars, &above, &below);
    if (above + below > rows) return false;
    Glyph g;
    for (char32_t c : chars) {
        int left, right;
        if (source->Get(c, &g) && InkColumns(g, &left, &right) && right - left + 1 + shadow > GLYPH_WIDTH) return false;
    }
    return true;
}

int Lerp(int a, int b, int t) { return a + ((b - a) * t + (b > a ? 127 : -127)) / 255; }

struct CellFit {
    int advance;
    bool cutSides, cutRows;   // ink (or its shadow) that the cell could not hold
};

// One cell: coverage placed with the pen at column 0 and the baseline above row `baseline`,
// then shadow and ink composed over the background. The next character's cell wipes every
// column from the advance on, so ink that would reach past it moves left into the glyph's own
// bearing, and what still sticks out widens the advance (up to the cell).
CellFit DrawCell(const Glyph& g, int baseline, const Options& o, uint8_t* cell) {
    int coverage[GLYPH_HEIGHT][GLYPH_WIDTH] = {};
    int inkLeft = 0, inkRight = -1;
    bool hasInk = InkColumns(g, &inkLeft, &inkRight);
    int shadow = o.shadow && hasInk ? 1 : 0;
    int advance = g.advance + shadow;
    int x0 = std::max(0, g.left);   // nothing is cut on the left
    if (hasInk) {
        int over = x0 + inkRight + 1 + shadow - advance;
        if (over > 0) {
            int shift = std::min(over, x0 + inkLeft);
            x0 -= shift;
            advance += over - shift;
        }
        int pastCell = x0 + inkRight + 1 + shadow - GLYPH_WIDTH;
        if (pastCell > 0) x0 -= std::min(pastCell, x0 + inkLeft);
    }
    CellFit fit{0, hasInk && (x0 + inkLeft < 0 || x0 + inkRight + shadow >= GLYPH_WIDTH), false};
    int y0 = baseline - g.top;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int cx = x0 + x, cy = y0 + y;
            int v = g.coverage[size_t(y) * g.width + x];
            if (v < COVERAGE_FLOOR) continue;
            if (cy < 0 || cy + shadow >= GLYPH_HEIGHT) fit.cutRows = true;
            if (cx < 0 || cx >= GLYPH_WIDTH || cy < 0 || cy >= GLYPH_HEIGHT) continue;
            coverage[cy][cx] = v;
        }
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
        Rgb ink{Lerp(o.top.r, o.bottom.r, y * 255 / (GLYPH_HEIGHT - 1)),
                Lerp(o.top.g, o.bottom.g, y * 255 / (GLYPH_HEIGHT - 1)),
                Lerp(o.top.b, o.bottom.b, y * 255 / (GLYPH_HEIGHT - 1))};
        for (int x = 0; x < GLYPH_WIDTH; ++x) {
            int a = coverage[y][x];
            int s = (o.shadow && x > 0 && y > 0) ? coverage[y - 1][x - 1] : 0;
            uint16_t pixel = 0;
            if (a || s) {
                Rgb c = o.background;
                c = {Lerp(c.r, o.shadowColour.r, s), Lerp(c.g, o.shadowColour.g, s),
                     Lerp(c.b, o.shadowColour.b, s)};
                c = {Lerp(c.r, ink.r, a), Lerp(c.g, ink.g, a), Lerp(c.b, ink.b, a)};
                pixel = InkRgb565(unsigned(c.r), unsigned(c.g), unsigned(c.b));
            }
            uint8_t* p = cell + GlyphPixelAt(0, x, y);
            p[0] = uint8_t(pixel);
            p[1] = uint8_t(pixel >> 8);
        }
    }
    fit.advance = std::clamp(advance, 0, GLYPH_WIDTH);
    return fit;
}

// The source font, BDF or FreeType, at the size asked for or the largest that fits the cell.
// *kind describes the source for the summary.
bool OpenSource(const std::vector<uint8_t>& bytes, const char32_t* map, Options* o, std::unique_ptr<GlyphSource>* out,
                std::string* kind, std::vector<std::string>* notes, std::string* error) {
    *kind = "BDF";
    if (LooksLikeBdf(bytes)) {
        if (o->size) return Refuse(error, "--size does not apply to a BDF font, whose size is fixed");
        auto bdf = std::make_unique<BdfSource>();
        if (!bdf->Open(bytes, o->source, notes, error)) return false;
        bdf->SetBold(o->bold);
        *out = std::move(bdf);
        return true;
    }
    auto ft = std::make_unique<FreeTypeSource>();
    if (!ft->Open(bytes, o->source, error)) return false;
    int rows = GLYPH_HEIGHT - (o->shadow ? 1 : 0);
    if (o->size == 0 && ft->Scalable()) {
        // The largest size at which every glyph of text fits the cell whole; failing that, the
        // largest at which the letters fit its rows; failing that, capitals and descenders.
        std::vector<char32_t> text = TextChars(map), letters = Letters(map);
        int lettersFit = 0, fallback = 0;
        for (int s = 24; s >= 6 && o->size == 0; --s) {
            if (!ft->SetSize(s, error)) return Refuse(error, o->source + ": " + *error);
            ft->SetBold(o->bold, s);
            int above, below, capTop, descent, unused;
            Measure(ft.get(), letters, &above, &below);
            Measure(ft.get(), Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), &capTop, &unused);
            Measure(ft.get(), Chars("gjpqy"), &unused, &descent);
            if (AllFit(ft.get(), text, rows, o->shadow ? 1 : 0)) o->size = s;
            if (!lettersFit && above + below <= rows) lettersFit = s;
            if (!fallback && capTop + descent <= rows) fallback = s;
        }
        if (o->size == 0) o->size = lettersFit ? lettersFit : fallback;
        if (o->size == 0) return Refuse(error, o->source + ": no size fits 13 rows");
    }
    if (!ft->SetSize(o->size, error)) return Refuse(error, o->source + ": " + *error);
    ft->SetBold(o->bold, o->size);
    *kind = ft->Scalable() ? "size " + std::to_string(o->size) : "bitmap strike";
    *out = std::move(ft);
    return true;
}

// Every cell of the code page drawn, with its width; characters the font lacks stay blank with
// the advance of a space.
void DrawCells(GlyphSource* source, const char32_t* map, int baseline, const Options& o, BuiltFont* out) {
    Glyph space;
    int spaceWidth = source->Get(U' ', &space) ? std::clamp(space.advance, 1, GLYPH_WIDTH) : 4;
    out->glyphs.assign(size_t(FONT_CELLS) * GLYPH_BYTES, 0);
    out->widths.assign(FONT_CELLS, uint8_t(spaceWidth));
    for (int i = 0; i < MAPPED_CELLS; ++i) {
        if (map[i] == 0) continue;   // no character there: blank, the width of a space
        const uint8_t byte = uint8_t(i + 32);
        Glyph g;
        if (!source->Get(map[i], &g)) {
            out->flaws.push_back(FontFlaw{FontFlaw::MISSING, byte, map[i]});
            continue;
        }
        CellFit fit = DrawCell(g, baseline, o, &out->glyphs[size_t(i) * GLYPH_BYTES]);
        out->widths[size_t(i)] = uint8_t(fit.advance);
        // Line and block drawings and the integral's halves reach past the cell by design, to
        // join their neighbours.
        if ((map[i] >= 0x2500 && map[i] < 0x25A0) || map[i] == 0x2320 || map[i] == 0x2321) continue;
        if (fit.cutSides) out->flaws.push_back(FontFlaw{FontFlaw::CUT_SIDES, byte, map[i]});
        if (fit.cutRows) out->flaws.push_back(FontFlaw{FontFlaw::CUT_ROWS, byte, map[i]});
    }
}

}  // namespace

bool BuildFont(const FontRecipe& recipe, BuiltFont* out, std::string* error) {
    *out = BuiltFont();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(recipe.source, kFontInput, &bytes, &why)) return Refuse(error, recipe.source + ": " + why);
    return BuildFontFromBytes(bytes, recipe, out, error);
}

bool BuildFontFromBytes(const std::vector<uint8_t>& bytes, const FontRecipe& recipe, BuiltFont* out,
                        std::string* error) {
    *out = BuiltFont();
    Options o = recipe;
    char32_t map[MAPPED_CELLS];
    if (!MapCodePage(o.codepage, map, error)) return false;

    std::unique_ptr<GlyphSource> source;
    std::string kind;
    if (!OpenSource(bytes, map, &o, &source, &kind, &out->notes, error)) return false;

    const int rows = GLYPH_HEIGHT - (o.shadow ? 1 : 0);
    const std::vector<char32_t> text = TextChars(map);
    int baseline, capTop, below;
    if (!RowsFit(source.get(), text, rows, &baseline, &capTop, &below)) {
        // Where the size can change, the largest at which they fit.
        std::string smaller = "choose a smaller size";
        auto* scalable = dynamic_cast<FreeTypeSource*>(source.get());
        for (int s = o.size - 1; scalable && scalable->Scalable() && s >= kSmallestSize; --s) {
            int unused[3];
            if (!scalable->SetSize(s, error)) break;
            scalable->SetBold(o.bold, s);
            if (RowsFit(scalable, text, rows, &unused[0], &unused[1], &unused[2])) {
                smaller += ": --size " + std::to_string(s) + " is the largest at which they fit";
                break;
            }
        }
        return Refuse(error, o.source + ": capitals (" + std::to_string(capTop) + " rows) and descenders (" +
                                 std::to_string(below) + ") do not fit 13 rows" + (o.shadow ? " with the shadow" : "") +
                                 (o.size ? " at size " + std::to_string(o.size) : "") + "; " + smaller);
    }
    DrawCells(source.get(), map, baseline, o, out);
    const std::string mark = CodePageMark(o.codepage);
    out->widths.insert(out->widths.end(), mark.begin(), mark.end());
    out->kind = kind;
    out->baseline = baseline;
    return true;
}

int FontOptionReader::Take(const std::vector<std::string>& args, size_t* i, FontRecipe* recipe, std::string* error) {
    const std::string& a = args[*i];
    auto value = [&](size_t n) { return *i + n < args.size(); };
    if (a == "--size") {
        if (!value(1)) return Refuse(error, "--size needs a number"), -1;
        char* end = nullptr;
        const std::string& text = args[++*i];
        long v = std::strtol(text.c_str(), &end, 10);
        if (*end || text.empty() || v < kSmallestSize || v > 64) return Refuse(error, "--size must be a pixel size from 4 to 64"), -1;
        recipe->size = int(v);
    } else if (a == "--color" || a == "--colour") {
        if (!value(1) || !ParseColour(args[*i + 1].c_str(), &recipe->top))
            return Refuse(error, a + " needs a colour #RRGGBB"), -1;
        recipe->bottom = recipe->top;
        colour_ = true;
        ++*i;
    } else if (a == "--gradient") {
        if (!value(2) || !ParseColour(args[*i + 1].c_str(), &recipe->top) ||
            !ParseColour(args[*i + 2].c_str(), &recipe->bottom))
            return Refuse(error, "--gradient needs two colours #TOP #BOTTOM"), -1;
        gradient_ = true;
        *i += 2;
    } else if (a == "--background") {
        if (!value(1) || !ParseColour(args[++*i].c_str(), &recipe->background))
            return Refuse(error, "--background needs a colour #RRGGBB"), -1;
    } else if (a == "--shadow-color" || a == "--shadow-colour") {
        if (!value(1) || !ParseColour(args[++*i].c_str(), &recipe->shadowColour))
            return Refuse(error, a + " needs a colour #RRGGBB"), -1;
        recipe->shadow = true;
    } else if (a == "--shadow") {
        recipe->shadow = true;
    } else if (a == "--bold") {
        recipe->bold = true;
    } else if (a == "--codepage") {
        if (!value(1)) return Refuse(error, "--codepage needs a name"), -1;
        recipe->codepage = args[++*i];
    } else {
        return 0;
    }
    return 1;
}

bool FontOptionReader::Finish(std::string* error) const {
    if (colour_ && gradient_) return Refuse(error, "--color and --gradient exclude each other");
    return true;
}

const std::vector<std::string>& FontOptionUsage() {
    static const std::vector<std::string> usage = {
        "--size PX",          "--color #RRGGBB",    "--colour #RRGGBB",       "--gradient #TOP #BOTTOM",
        "--background #RRGGBB", "--shadow",         "--shadow-color #RRGGBB", "--shadow-colour #RRGGBB",
        "--bold",             "--codepage NAME"};
    return usage;
}

std::string UnknownFontOption(const std::string& word) {
    std::vector<std::string> names;
    for (const std::string& option : FontOptionUsage()) names.push_back(option.substr(0, option.find(' ')));
    return "unknown font option '" + word + "'" + DidYouMean(word, names) + "; the options: " +
           ListOf(FontOptionUsage());
}

std::string FontFlaw::What(const FontRecipe& recipe) const {
    switch (kind) {
        case CUT_SIDES: return "cut at the cell's sides (10 columns)";
        case CUT_ROWS: return "cut at the cell's top or bottom (13 rows)";
        default: return "not in " + recipe.source + ": a blank cell";
    }
}

std::vector<std::string> FlawNotes(const BuiltFont& font, const FontRecipe& recipe) {
    std::vector<std::string> notes;
    for (FontFlaw::Kind kind : {FontFlaw::CUT_SIDES, FontFlaw::CUT_ROWS, FontFlaw::MISSING}) {
        std::vector<char32_t> chars;
        for (const FontFlaw& flaw : font.flaws)
            if (flaw.kind == kind) chars.push_back(flaw.character);
        if (chars.empty()) continue;
        const size_t n = chars.size();
        if (kind == FontFlaw::MISSING) {
            notes.push_back(std::to_string(n) + " character" + (n == 1 ? "" : "s") + " of code page " + recipe.codepage +
                            " not in " + recipe.source + " (first " + DescribeChar(chars[0]) + "): blank cells");
            continue;
        }
        std::string list;
        for (size_t k = 0; k < n && k < 8; ++k) list += (k ? " " : "") + DescribeChar(chars[k]);
        notes.push_back(std::to_string(n) + " glyph" + (n == 1 ? "" : "s") + " cut at the cell's " +
                        (kind == FontFlaw::CUT_SIDES ? "sides (10 columns)" : "top or bottom (13 rows)") + ": " + list +
                        (n > 8 ? " ..." : "") + "; a smaller --size keeps them whole");
    }
    return notes;
}
