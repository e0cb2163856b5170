// font: a .jqf/.jqs pair (10 x 13 RGB565 cells and their advance widths) from a TrueType,
// OpenType or BDF font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/font_cells.h"
#include "tools/commands.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/bdf_font.h"
#include "tools/pictures/font_build.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

constexpr int COVERAGE_FLOOR = 16;    // antialiasing below this (of 255) is left transparent
using Options = FontOptions;

const char USAGE[] =
    "usage: jqtool font SOURCE OUT [options]\n"
    "Builds OUT.jqf (256 cells of 10 x 13 RGB565 pixels) and OUT.jqs (256 advance widths) from\n"
    "a TrueType/OpenType font or a BDF font. Cell i holds character (i + 32) mod 256 of the code\n"
    "page; cells 224..255 (codes 0..31) and characters the font lacks are blank with the\n"
    "advance of a space. Pixel 0 is transparent on screen; ink is never 0.\n"
    "options:\n"
    "  --size PX              pixel size (TrueType; default: the largest whose capitals and\n"
    "                         descenders leave a free row in the 13)\n"
    "  --color #RRGGBB        ink colour (default #E8E8E8)\n"
    "  --gradient #TOP #BOT   vertical gradient over the 13 rows instead of one colour\n"
    "  --background #RRGGBB   the panel colour antialiasing is blended against (default #101018)\n"
    "  --shadow               a one-pixel shadow down and to the right (colour #000000)\n"
    "  --bold                 a bolder face: outlines widened (TrueType), pixels doubled (BDF)\n"
    "  --codepage NAME        any code page iconv knows (default 437)\n"
    "  --preview OUT.png      also draw sample lines on the background, scaled 4 x\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "jqtool font: %s\n", message.c_str());
    return 1;
}

bool ParseColour(const char* text, Rgb* out) {
    if (*text == '#') ++text;
    if (std::strlen(text) != 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    unsigned long v = std::strtoul(text, nullptr, 16);
    out->r = int(v >> 16 & 255);
    out->g = int(v >> 8 & 255);
    out->b = int(v & 255);
    return true;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Unicode of each byte 32..255 of the code page; 0 where the byte is no printable character.
bool MapCodePage(const std::string& name, char32_t* map, std::string* error) {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == iconv_t(-1)) {
        *error = "code page " + name + " is not known to iconv";
        return false;
    }
    for (int i = 0; i < MAPPED_CELLS; ++i) {
        char in = char(i + 32);
        unsigned char out[8];
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        map[i] = 0;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0 &&
            sizeof out - outLeft == 4) {
            char32_t c = char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
            if (!IsControl(c)) map[i] = c;
        }
    }
    iconv_close(cd);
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
    bool Open(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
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
            std::fprintf(stderr, "jqtool font: %s: charset %s unknown to iconv; codes taken as Unicode\n",
                         path.c_str(), charset.c_str());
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

// The letters of the code page, accented capitals included: what the size must fit.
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

int Lerp(int a, int b, int t) { return a + ((b - a) * t + (b > a ? 127 : -127)) / 255; }

// One cell: coverage placed with the pen at column 0 and the baseline above row `baseline`,
// then shadow and ink composed over the background. Returns the advance. The next character's
// cell wipes every column from the advance on, so ink that would reach past it moves left into
// the glyph's own bearing, and what still sticks out widens the advance (up to the cell).
int DrawCell(const Glyph& g, int baseline, const Options& o, uint8_t* cell) {
    int coverage[GLYPH_HEIGHT][GLYPH_WIDTH] = {};
    int inkLeft = g.width, inkRight = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.coverage[size_t(y) * g.width + x] >= COVERAGE_FLOOR) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    bool hasInk = inkRight >= 0;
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
    int y0 = baseline - g.top;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int cx = x0 + x, cy = y0 + y;
            if (cx < 0 || cx >= GLYPH_WIDTH || cy < 0 || cy >= GLYPH_HEIGHT) continue;
            int v = g.coverage[size_t(y) * g.width + x];
            coverage[cy][cx] = v < COVERAGE_FLOOR ? 0 : v;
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
            uint8_t* p = cell + (y * GLYPH_WIDTH + x) * 2;
            p[0] = uint8_t(pixel);
            p[1] = uint8_t(pixel >> 8);
        }
    }
    return std::clamp(advance, 0, GLYPH_WIDTH);
}

// Sample lines drawn the way the reader draws text: whole cells copied, pen moved by the width.
bool WritePreview(const Options& o, const std::vector<uint8_t>& glyphs,
                  const std::vector<uint8_t>& widths, std::string* error) {
    std::vector<std::string> lines = {
        "The quick brown fox jumps over the lazy dog.",
        "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! 0123456789",
        "Glyphs: (g, j, p, q, y) [Qu] {fi} \"wm\" 'WM' 1+1=2 ?!",
    };
    for (int first = 32; first < 256; first += 32) {
        std::string s;
        for (int c = first; c < first + 32; ++c) s += char(c);
        lines.push_back(s);
    }
    const int margin = 6, scale = 4;
    int width = 0;
    for (const std::string& s : lines) {
        int w = 0;
        for (unsigned char c : s) w += widths[FontCell(c)];
        width = std::max(width, w + GLYPH_WIDTH);
    }
    width += 2 * margin;
    int height = int(lines.size()) * GLYPH_HEIGHT + 2 * margin;
    std::vector<uint16_t> page(size_t(width) * height, 0);
    int y = margin;
    for (const std::string& s : lines) {
        int x = margin;
        for (unsigned char c : s) {
            int i = FontCell(c);
            for (int r = 0; r < GLYPH_HEIGHT; ++r)
                for (int k = 0; k < GLYPH_WIDTH; ++k) {
                    const uint8_t* p = &glyphs[size_t(i) * GLYPH_BYTES + (r * GLYPH_WIDTH + k) * 2];
                    page[size_t(y + r) * width + x + k] = uint16_t(p[0] | p[1] << 8);
                }
            x += widths[i];
        }
        y += GLYPH_HEIGHT;
    }
    std::vector<uint8_t> rgb(size_t(width) * scale * height * scale * 3);
    for (int py = 0; py < height * scale; ++py)
        for (int px = 0; px < width * scale; ++px) {
            uint16_t v = page[size_t(py / scale) * width + px / scale];
            uint8_t* q = &rgb[(size_t(py) * width * scale + px) * 3];
            if (v == 0) {
                q[0] = uint8_t(o.background.r);
                q[1] = uint8_t(o.background.g);
                q[2] = uint8_t(o.background.b);
            } else {
                WidenRgb565(v, q);
            }
        }
    return WritePngRgb(o.preview, width * scale, height * scale, rgb.data(), error);
}

std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// The command line into *o. Returns -1 to go on, else the command's status (--help, or an error).
int ParseOptions(int argc, char** argv, Options* o) {
    std::vector<std::string> positional;
    bool haveColour = false, haveGradient = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](int n) { return i + n < argc; };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--size") {
            if (!value(1)) return Fail("--size needs a number");
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 4 || v > 64) return Fail("--size must be a pixel size from 4 to 64");
            o->size = int(v);
        } else if (a == "--color" || a == "--colour") {
            if (!value(1) || !ParseColour(argv[i + 1], &o->top))
                return Fail(a + " needs a colour #RRGGBB");
            o->bottom = o->top;
            haveColour = true;
            ++i;
        } else if (a == "--gradient") {
            if (!value(2) || !ParseColour(argv[i + 1], &o->top) || !ParseColour(argv[i + 2], &o->bottom))
                return Fail("--gradient needs two colours #TOP #BOTTOM");
            haveGradient = true;
            i += 2;
        } else if (a == "--background") {
            if (!value(1) || !ParseColour(argv[++i], &o->background))
                return Fail("--background needs a colour #RRGGBB");
        } else if (a == "--shadow") {
            o->shadow = true;
        } else if (a == "--bold") {
            o->bold = true;
        } else if (a == "--codepage") {
            if (!value(1)) return Fail("--codepage needs a name");
            o->codepage = argv[++i];
        } else if (a == "--preview") {
            if (!value(1)) return Fail("--preview needs a file name");
            o->preview = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option " + a + " (see --help)");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return Fail("expected SOURCE OUT (see --help)");
    if (haveColour && haveGradient) return Fail("--color and --gradient exclude each other");
    o->source = positional[0];
    o->out = positional[1];
    for (const char* ext : {".jqf", ".jqs"})
        if (o->out.size() > 4 && o->out.compare(o->out.size() - 4, 4, ext) == 0)
            o->out.resize(o->out.size() - 4);
    return -1;
}

// The source font, BDF or FreeType, at the size asked for or the largest that fits the cell.
// Returns -1 to go on, else the command's status; *kind describes the source for the summary.
int OpenSource(const std::vector<uint8_t>& bytes, const char32_t* map, Options* o,
               std::unique_ptr<GlyphSource>* out, std::string* kind) {
    std::string error;
    *kind = "BDF";
    if (LooksLikeBdf(bytes)) {
        if (o->size) return Fail("--size does not apply to a BDF font, whose size is fixed");
        auto bdf = std::make_unique<BdfSource>();
        if (!bdf->Open(bytes, o->source, &error)) return Fail(error);
        bdf->SetBold(o->bold);
        *out = std::move(bdf);
        return -1;
    }
    auto ft = std::make_unique<FreeTypeSource>();
    if (!ft->Open(bytes, o->source, &error)) return Fail(error);
    int rows = GLYPH_HEIGHT - (o->shadow ? 1 : 0);
    if (o->size == 0 && ft->Scalable()) {
        // The largest size at which every letter of the code page, accents and descenders
        // included, fits the cell; failing that, the largest for plain capitals and descenders.
        std::vector<char32_t> letters = Letters(map);
        int fallback = 0;
        for (int s = 24; s >= 6 && o->size == 0; --s) {
            if (!ft->SetSize(s, &error)) return Fail(o->source + ": " + error);
            ft->SetBold(o->bold, s);
            int above, below, capTop, descent, unused;
            Measure(ft.get(), letters, &above, &below);
            Measure(ft.get(), Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), &capTop, &unused);
            Measure(ft.get(), Chars("gjpqy"), &unused, &descent);
            if (above + below <= rows) o->size = s;
            if (!fallback && capTop + descent <= rows) fallback = s;
        }
        if (o->size == 0) o->size = fallback;
        if (o->size == 0) return Fail(o->source + ": no size fits 13 rows");
    }
    if (!ft->SetSize(o->size, &error)) return Fail(o->source + ": " + error);
    ft->SetBold(o->bold, o->size);
    *kind = ft->Scalable() ? "size " + std::to_string(o->size) : "bitmap strike";
    *out = std::move(ft);
    return -1;
}

// Letters that do not fit whole (accents on capitals, deep tails) are kept, clipped: say so.
void ReportClipped(GlyphSource* source, const char32_t* map, int baseline, const Options& o) {
    int cut = 0;
    char32_t first = 0;
    Glyph g;
    for (char32_t c : Letters(map))
        if (source->Get(c, &g) && g.height > 0 &&
            (g.top > baseline || g.height - g.top > GLYPH_HEIGHT - baseline - (o.shadow ? 1 : 0))) {
            if (cut++ == 0) first = c;
        }
    if (cut)
        std::fprintf(stderr, "jqtool font: %d letter%s clipped to the 13 rows (first %s); a "
                             "smaller size keeps them whole\n",
                     cut, cut == 1 ? "" : "s", Hex(first).c_str());
}

// Every cell of the code page drawn, with its width; characters the font lacks stay blank with
// the advance of a space.
void DrawCells(GlyphSource* source, const char32_t* map, int baseline, const Options& o, std::vector<uint8_t>* glyphs,
               std::vector<uint8_t>* widths) {
    Glyph space;
    int spaceWidth = source->Get(U' ', &space) ? std::clamp(space.advance, 1, GLYPH_WIDTH) : 4;
    glyphs->assign(size_t(FONT_CELLS) * GLYPH_BYTES, 0);
    widths->assign(FONT_CELLS, uint8_t(spaceWidth));
    int missing = 0;
    char32_t firstMissing = 0;
    for (int i = 0; i < MAPPED_CELLS; ++i) {
        if (map[i] == 0) continue;   // no character there: blank, the width of a space
        Glyph g;
        if (!source->Get(map[i], &g)) {
            if (missing++ == 0) firstMissing = map[i];
            continue;
        }
        (*widths)[i] = uint8_t(DrawCell(g, baseline, o, &(*glyphs)[size_t(i) * GLYPH_BYTES]));
    }
    if (missing)
        std::fprintf(stderr, "jqtool font: %d character%s of code page %s not in %s (first %s): "
                             "blank cells\n",
                     missing, missing == 1 ? "" : "s", o.codepage.c_str(), o.source.c_str(),
                     Hex(firstMissing).c_str());
}

}  // namespace

int BuildFont(const std::vector<uint8_t>& bytes, FontOptions* o, BuiltFont* out) {
    std::string error;
    char32_t map[MAPPED_CELLS];
    if (!MapCodePage(o->codepage, map, &error)) return Fail(error);
    std::unique_ptr<GlyphSource> source;
    if (int status = OpenSource(bytes, map, o, &source, &out->kind); status >= 0) return status;

    int capTop, descent, unused;
    Measure(source.get(), Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), &capTop, &unused);
    Measure(source.get(), Chars("gjpqy"), &unused, &descent);
    out->baseline = GLYPH_HEIGHT - descent - (o->shadow ? 1 : 0);
    if (capTop > out->baseline)
        return Fail(o->source + ": capitals (" + std::to_string(capTop) + " rows) and descenders (" +
                    std::to_string(descent) + ") do not fit 13 rows" +
                    (o->shadow ? " with the shadow" : "") + "; choose a smaller size");
    ReportClipped(source.get(), map, out->baseline, *o);
    DrawCells(source.get(), map, out->baseline, *o, &out->glyphs, &out->widths);
    return -1;
}

int CmdFont(int argc, char** argv) {
    Options o;
    if (int status = ParseOptions(argc, argv, &o); status >= 0) return status;

    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInput(o.source, kFontInput, &bytes, &error)) return Fail(o.source + ": " + error);
    BuiltFont font;
    if (int status = BuildFont(bytes, &o, &font); status >= 0) return status;

    // Both files are made before either replaces what was there.
    HostOutputFile glyphs, widths;
    const std::string glyphPath = o.out + ".jqf", widthPath = o.out + ".jqs";
    if (!glyphs.Open(glyphPath, &error)) return Fail(glyphPath + ": " + error);
    if (!widths.Open(widthPath, &error)) return Fail(widthPath + ": " + error);
    glyphs.Write(font.glyphs.data(), font.glyphs.size());
    widths.Write(font.widths.data(), font.widths.size());
    if (!glyphs.Commit(&error)) return Fail(glyphPath + ": " + error);
    if (!widths.Commit(&error)) return Fail(widthPath + ": " + error);
    if (!o.preview.empty() && !WritePreview(o, font.glyphs, font.widths, &error))
        return Fail(o.preview + ": " + error);
    std::printf("%s.jqf, %s.jqs: %d cells, %s%s, baseline under row %d\n", o.out.c_str(),
                o.out.c_str(), FONT_CELLS, font.kind.c_str(), o.bold ? " bold" : "", font.baseline - 1);
    return 0;
}
