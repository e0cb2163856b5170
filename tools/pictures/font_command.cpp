// SPDX-License-Identifier: GPL-2.0-or-later
// font: a .jqf/.jqs pair (10 x 13 RGB565 cells and their advance widths) from a TrueType,
// OpenType or BDF font, through the font builder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "format/font_cells.h"
#include "tools/commands.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/font_builder.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"
#include "tools/spelling/spelling.h"

namespace {

// Turns a command line into a font pair on disk, with an optional preview picture. CmdFont parses
// the words into an Options, has BuildFont make both files in memory, opens both outputs, writes
// and commits them, and only then draws the preview and reports. Because Options derives from
// FontRecipe, one object passes through the option reader, the builder, the preview and the flaw
// notes. A build that fails returns before an output is opened.
const char USAGE[] =
    "usage: jqtool font SOURCE OUT [options]\n"
    "Builds OUT.jqf (256 cells of 10 x 13 RGB565 pixels) and OUT.jqs (256 advance widths) from\n"
    "a TrueType/OpenType font or a BDF font. Cell i holds character (i + 32) mod 256 of the code\n"
    "page; cells 224..255 (codes 0..31) and characters the font lacks are blank with the\n"
    "advance of a space. Pixel 0 is transparent on screen; ink is never 0.\n"
    "options:\n"
    "  --size PX              pixel size (TrueType; default: the largest at which every glyph of\n"
    "                         text, U+0020 to U+1FFF, fits the 10 x 13 cell whole; glyphs that are\n"
    "                         cut all the same, at the sides or at the top or bottom, are reported)\n"
    "  --color #RRGGBB        ink colour (default #E8E8E8)\n"
    "  --gradient #TOP #BOT   vertical gradient over the 13 rows instead of one colour\n"
    "  --background #RRGGBB   the panel colour antialiasing is blended against (default #101018)\n"
    "  --shadow               a one-pixel shadow down and to the right\n"
    "  --shadow-color #RRGGBB the shadow's colour (default #000000)\n"
    "  --bold                 a bolder face: outlines widened (TrueType), pixels doubled (BDF)\n"
    "  --codepage NAME        any code page iconv knows (default 437)\n"
    "  --preview OUT.png      also draw sample lines on the background, scaled 4 x\n"
    "The pixels are final: antialiasing is blended on --background, so build a font for the\n"
    "colour it will be drawn on. OUT.jqs ends with the line \"codepage NAME\", which the reader\n"
    "never reads and jqtool doc and check compare with the documents' code page.\n";

struct Options : FontRecipe {
    // out is the name without its extension, to which CmdFont adds .jqf and .jqs; an empty preview
    // means none is drawn.
    std::string out, preview;
};

// Sample lines drawn the way the reader draws text: whole cells copied, pen moved by the width.
bool WritePreview(const Options& o, const std::vector<uint8_t>& glyphs,
                  const std::vector<uint8_t>& widths, std::string* error) {
    std::vector<std::string> lines = {
        "The quick brown fox jumps over the lazy dog.",
        "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! 0123456789",
        "Glyphs: (g, j, p, q, y) [Qu] {fi} \"wm\" 'WM' 1+1=2 ?!",
    };
    // Seven lines of 32 codes each, 32 to 255, follow the three samples, so the page has ten lines
    // and is 10 x 13 + 12 = 142 rows high before scaling.
    for (int first = 32; first < 256; first += 32) {
        std::string s;
        // Codes from 128 up may become negative as char; the loops below read them back as
        // unsigned char, so the cell lookup gets 128 to 255 again.
        for (int c = first; c < first + 32; ++c) s += char(c);
        lines.push_back(s);
    }
    const int margin = 6, scale = 4;
    int width = 0;
    for (const std::string& s : lines) {
        int w = 0;
        for (unsigned char c : s) w += widths[FontCell(c)];
        // The last cell is copied whole even when its advance is narrower, so a line needs its pen
        // travel plus one full cell; without it the copy could run past the row's end.
        width = std::max(width, w + GLYPH_WIDTH);
    }
    width += 2 * margin;
    int height = int(lines.size()) * GLYPH_HEIGHT + 2 * margin;
    const ByteView cells(glyphs.data(), glyphs.size());
    std::vector<uint16_t> page(size_t(width) * height, 0);
    int y = margin;
    for (const std::string& s : lines) {
        int x = margin;
        for (unsigned char c : s) {
            int i = FontCell(c);
            // Zeros are copied too, so a cell erases what its left neighbour drew beyond its own
            // advance.
            for (int r = 0; r < GLYPH_HEIGHT; ++r)
                for (int k = 0; k < GLYPH_WIDTH; ++k) {
                    uint16_t pixel = 0;
                    cells.U16(GlyphPixelAt(i, k, r), &pixel);
                    page[size_t(y + r) * width + x + k] = pixel;
                }
            x += widths[i];
        }
        y += GLYPH_HEIGHT;
    }
    std::vector<uint8_t> rgb(size_t(width) * scale * height * scale * 3);
    for (int py = 0; py < height * scale; ++py)
        for (int px = 0; px < width * scale; ++px) {
            // Dividing by scale repeats a page pixel over a 4 x 4 block: output columns 8 to 11
            // read page column 2.
            uint16_t v = page[size_t(py / scale) * width + px / scale];
            uint8_t* q = &rgb[(size_t(py) * width * scale + px) * 3];
            // Pixel 0 is the transparent key, so the panel colour stands in for it; the margins,
            // still 0 from the page's fill, get it too.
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

// The command line into *o. Returns -1 to go on, else the command's status (--help, or an error).
int ParseOptions(int argc, char** argv, Options* o) {
    std::vector<std::string> args(argv, argv + argc), positional;
    FontOptionReader reader;
    std::string error;
    // Word 0 is the command's own name. An option that takes values leaves i on its last word, and
    // the loop's increment steps past it.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // The recipe options are tried first; a result of 0 leaves the word to the tests below. A
        // lone "-" is no option there and counts as a file name.
        int taken = reader.Take(args, &i, o, &error);
        if (taken < 0) return ToolError("font", "%s", error.c_str());
        if (taken > 0) continue;
        if (a == "--preview") {
            if (i + 1 >= args.size()) return ToolError("font", "--preview needs a file name");
            o->preview = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::vector<std::string> names = {"--preview", "--help"};
            // Usage entries carry their values, so "--size PX" is cut to "--size" before the
            // spelling comparison; an entry without a space is kept whole.
            for (const std::string& option : FontOptionUsage()) names.push_back(option.substr(0, option.find(' ')));
            return ToolError("font", "unknown option %s%s (see --help)", a.c_str(), DidYouMean(a, names).c_str());
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return ToolError("font", "expected SOURCE OUT (see --help)");
    // This check concerns the options together, so it has to wait until the loop has seen them
    // all.
    if (!reader.Finish(&error)) return ToolError("font", "%s", error.c_str());
    o->source = positional[0];
    o->out = positional[1];
    // OUT may be given with either extension: "menu.jqf" becomes "menu", from which both names are
    // made. A name that is nothing but the extension is kept, since cutting it would leave an
    // empty one.
    for (const char* ext : {".jqf", ".jqs"})
        if (o->out.size() > 4 && o->out.compare(o->out.size() - 4, 4, ext) == 0)
            o->out.resize(o->out.size() - 4);
    return -1;
}

}  // namespace

int CmdFont(int argc, char** argv) {
    Options o;
    // Help and errors both end here, with 0 or the error's status; only -1 goes on to build.
    if (int status = ParseOptions(argc, argv, &o); status >= 0) return status;

    BuiltFont font;
    std::string error;
    if (!BuildFont(o, &font, &error)) return ToolError("font", "%s", error.c_str());
    // Both files are made before either replaces what was there.
    HostOutputFile glyphs, widths;
    const std::string glyphPath = o.out + ".jqf", widthPath = o.out + ".jqs";
    if (!glyphs.Open(glyphPath, &error)) return ToolError("font", "%s: %s", glyphPath.c_str(), error.c_str());
    if (!widths.Open(widthPath, &error)) return ToolError("font", "%s: %s", widthPath.c_str(), error.c_str());
    glyphs.Write(font.glyphs.data(), font.glyphs.size());
    widths.Write(font.widths.data(), font.widths.size());
    if (!glyphs.Commit(&error)) return ToolError("font", "%s: %s", glyphPath.c_str(), error.c_str());
    if (!widths.Commit(&error)) return ToolError("font", "%s: %s", widthPath.c_str(), error.c_str());
    // The pair is already committed at this point, so a failing preview gives an error status but
    // leaves the new font in place.
    if (!o.preview.empty() && !WritePreview(o, font.glyphs, font.widths, &error))
        return ToolError("font", "%s: %s", o.preview.c_str(), error.c_str());
    std::vector<std::string> notes = FlawNotes(font, o);
    // The builder's own notes come before the summed-up flaws. All go to stderr, which keeps
    // stdout to the one summary line.
    notes.insert(notes.begin(), font.notes.begin(), font.notes.end());
    for (const std::string& note : notes) std::fprintf(stderr, "jqtool font: %s\n", note.c_str());
    // baseline counts the rows above the baseline, while the message numbers rows from 0: with 10
    // rows above, it says "under row 9".
    std::printf("%s.jqf, %s.jqs: %d cells, %s%s, baseline under row %d, code page %s\n", o.out.c_str(),
                o.out.c_str(), FONT_CELLS, font.kind.c_str(), o.bold ? " bold" : "", font.baseline - 1,
                o.codepage.c_str());
    return 0;
}
