// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/test_fonts.h"
#include "tests/tools/pictures/tool_test_util.h"
#include "tools/commands.h"
#include "tools/pictures/font_builder.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

const char DEJAVU[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontFiles {
    std::vector<uint8_t> glyphs, widths;

    static int Cell(unsigned char c) { return (c - 32) & 255; }
    uint16_t Pixel(unsigned char c, int x, int y) const {
        size_t at = size_t(Cell(c)) * 260 + size_t(y) * 20 + size_t(x) * 2;
        return uint16_t(glyphs[at] | glyphs[at + 1] << 8);
    }
    std::vector<uint16_t> CellPixels(unsigned char c) const {
        std::vector<uint16_t> out;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 10; ++x) out.push_back(Pixel(c, x, y));
        return out;
    }
    int InkCount(unsigned char c) const {
        int n = 0;
        for (uint16_t v : CellPixels(c)) n += v != 0;
        return n;
    }
    int TopInkRow(unsigned char c) const {
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 10; ++x)
                if (Pixel(c, x, y)) return y;
        return -1;
    }
    int BottomInkRow(unsigned char c) const {
        for (int y = 12; y >= 0; --y)
            for (int x = 0; x < 10; ++x)
                if (Pixel(c, x, y)) return y;
        return -1;
    }
    int Width(unsigned char c) const { return widths[size_t(Cell(c))]; }
};

// Builds a font into a scratch folder; the test fails when the command does.
FontFiles MakeFont(const std::string& dir, const std::string& name, const std::string& source,
                   std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"font", source, dir + "/" + name};
    args.insert(args.end(), options.begin(), options.end());
    std::string err;
    EXPECT_EQ(RunTool(CmdFont, args, &err), 0) << err;
    FontFiles f;
    f.glyphs = ReadFile(dir + "/" + name + ".jqf");
    f.widths = ReadFile(dir + "/" + name + ".jqs");
    EXPECT_EQ(f.glyphs.size(), 256u * 260u);
    // The 256 widths, then the mark of the code page, which the reader never reads.
    std::string codepage = "437";
    for (size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "--codepage") codepage = options[i + 1];
    const std::string mark = "codepage " + codepage + "\n";
    EXPECT_EQ(f.widths.size(), 256u + mark.size());
    if (f.widths.size() == 256u + mark.size()) {
        EXPECT_EQ(std::string(f.widths.begin() + 256, f.widths.end()), mark);
        f.widths.resize(256);
    }
    if (f.glyphs.size() != 256u * 260u || f.widths.size() != 256u) {
        f.glyphs.assign(256 * 260, 0);
        f.widths.assign(256, 0);
    }
    return f;
}

class DejaVuFont : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchFolder("tools_dejavu_");
        dir = new std::string(folder->Str());
        cp437 = new FontFiles(MakeFont(*dir, "sans", DEJAVU));
    }
    static void TearDownTestSuite() {
        delete cp437;
        delete dir;
        delete folder;
    }
    static ScratchFolder* folder;
    static std::string* dir;
    static FontFiles* cp437;
};
ScratchFolder* DejaVuFont::folder;
std::string* DejaVuFont::dir;
FontFiles* DejaVuFont::cp437;

TEST_F(DejaVuFont, CellsAndWidths) {
    const FontFiles& f = *cp437;
    for (int i = 0; i < 256; ++i) EXPECT_LE(f.widths[size_t(i)], 10) << "cell " << i;
    // No ink at or right of the advance, where the next character's cell would wipe it.
    for (int c = 32; c < 256; ++c)
        for (int y = 0; y < 13; ++y)
            for (int x = f.Width(uint8_t(c)); x < 10; ++x)
                EXPECT_EQ(f.Pixel(uint8_t(c), x, y), 0) << "character " << c << " at " << x << "," << y;
    EXPECT_EQ(f.InkCount(' '), 0);
    EXPECT_GT(f.Width(' '), 0);
    for (unsigned char c : std::string("AMWgjmy0189?&@"))
        EXPECT_GT(f.InkCount(c), 4) << c;
    EXPECT_GT(f.Width('m'), f.Width('i'));
    // Codes 0 to 31 (cells 224 to 255): blank, as wide as a space.
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(f.InkCount(uint8_t(c)), 0) << c;
        EXPECT_EQ(f.Width(uint8_t(c)), f.Width(' ')) << c;
    }
}

// Capitals with accents keep their accents and descenders keep their tails inside 13 rows.
TEST_F(DejaVuFont, AccentsAndDescendersFit) {
    const FontFiles& f = *cp437;
    EXPECT_LT(f.TopInkRow(0x90), f.TopInkRow('E'));      // CP437 0x90 is E acute
    EXPECT_LT(f.TopInkRow(0x8E), f.TopInkRow('A'));      // A diaeresis
    EXPECT_GE(f.TopInkRow(0x90), 0);
    EXPECT_GT(f.BottomInkRow('g'), f.BottomInkRow('a'));
    EXPECT_GT(f.BottomInkRow('y'), f.BottomInkRow('v'));
    EXPECT_EQ(f.BottomInkRow('a'), f.BottomInkRow('x'));  // one baseline for all
    EXPECT_EQ(f.TopInkRow('H'), f.TopInkRow('E'));
}

TEST_F(DejaVuFont, CodePages) {
    const FontFiles& f437 = *cp437;
    FontFiles f850 = MakeFont(*dir, "sans850", DEJAVU, {"--codepage", "850"});
    FontFiles latin1 = MakeFont(*dir, "latin1", DEJAVU, {"--codepage", "ISO-8859-1"});

    EXPECT_GT(f437.InkCount(0x82), 0);                        // e acute in 437
    EXPECT_NE(f437.CellPixels(0x82), f437.CellPixels('e'));
    EXPECT_EQ(f437.CellPixels(0x82), latin1.CellPixels(0xE9)); // the same character
    EXPECT_EQ(f437.CellPixels(0x82), f850.CellPixels(0x82));   // e acute in both
    EXPECT_EQ(f437.CellPixels('A'), f850.CellPixels('A'));
    EXPECT_NE(f437.CellPixels(0x9B), f850.CellPixels(0x9B));   // cent sign against o slash
    EXPECT_GT(f850.InkCount(0x9B), 0);
    // Latin-1's 0x80 to 0x9F are control codes, not characters: blank.
    EXPECT_EQ(latin1.InkCount(0x85), 0);
    EXPECT_EQ(latin1.Width(0x85), latin1.Width(' '));
}

// A colour that equals the key still leaves every antialiased pixel visible.
TEST_F(DejaVuFont, InkIsNeverTheKey) {
    FontFiles black = MakeFont(*dir, "black", DEJAVU, {"--color", "#000000", "--background", "#000000"});
    for (int c = 33; c < 256; ++c) {
        std::vector<uint16_t> a = cp437->CellPixels(uint8_t(c)), b = black.CellPixels(uint8_t(c));
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i] != 0, b[i] != 0) << "character " << c << " pixel " << i;
            if (b[i]) {
                ASSERT_EQ(b[i], 0x0020);
            }
        }
    }
}

TEST_F(DejaVuFont, GradientShadowBoldAndPreview) {
    FontFiles g = MakeFont(*dir, "gradient", DEJAVU, {"--gradient", "#FF0000", "#0000FF"});
    // The most covered pixel of the top and bottom rows of 'l' (it spans the letter height).
    auto strongest = [&](int y) {
        uint16_t best = 0;
        for (int x = 0; x < 10; ++x) {
            uint16_t v = g.Pixel('l', x, y);
            if ((v >> 11) + (v & 31) > (best >> 11) + (best & 31)) best = v;
        }
        return best;
    };
    uint16_t top = strongest(g.TopInkRow('l')), bottom = strongest(g.BottomInkRow('l'));
    EXPECT_GT(top >> 11, top & 31);
    EXPECT_LT(bottom >> 11, bottom & 31);

    FontFiles s = MakeFont(*dir, "shadow", DEJAVU, {"--shadow"});
    EXPECT_GT(s.InkCount('l'), cp437->InkCount('l'));
    EXPECT_EQ(s.Width('l'), cp437->Width('l') + 1);
    EXPECT_EQ(s.BottomInkRow('g'), 12);   // the shadow of the tail still inside the cell
    FontFiles b = MakeFont(*dir, "bold", DEJAVU, {"--bold"});
    EXPECT_GT(b.InkCount('l'), cp437->InkCount('l'));
    for (int i = 0; i < 256; ++i) EXPECT_LE(b.widths[size_t(i)], 10);

    std::string preview = *dir + "/preview.png";
    MakeFont(*dir, "previewed", DEJAVU, {"--preview", preview});
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(preview, &image, &error)) << error;
    EXPECT_EQ(image.width % 4, 0);
    EXPECT_GT(image.height, 13 * 4);
}

// A tiny BDF font whose glyphs are known pixel by pixel: baseline 10 rows from the top (the
// descender of 'g' is 3 deep), a bar through all 13 rows, a one-pixel dot, a 'j' whose hook
// reaches two columns left of the pen.
const char TINY_BDF[] =
    "STARTFONT 2.1\n"
    "FONT -test-tiny-medium-r-normal--12-120-75-75-c-60-iso10646-1\n"
    "SIZE 12 75 75\n"
    "FONTBOUNDINGBOX 6 13 0 -3\n"
    "STARTPROPERTIES 4\n"
    "FONT_ASCENT 10\n"
    "FONT_DESCENT 3\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "ENDPROPERTIES\n"
    "CHARS 10\n"
    "STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
    "STARTCHAR A\nENCODING 65\nDWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\n"
    "20\n50\n88\nF8\n88\n88\n88\nENDCHAR\n"
    "STARTCHAR g\nENCODING 103\nDWIDTH 5 0\nBBX 4 7 0 -3\nBITMAP\n"
    "70\n90\n90\n70\n10\n10\nE0\nENDCHAR\n"
    "STARTCHAR bar\nENCODING 124\nDWIDTH 2 0\nBBX 1 13 0 -3\nBITMAP\n"
    "80\n80\n80\n80\n80\n80\n80\n80\n80\n80\n80\n80\n80\nENDCHAR\n"
    "STARTCHAR period\nENCODING 46\nDWIDTH 3 0\nBBX 1 1 1 0\nBITMAP\n80\nENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nDWIDTH 7 0\nBBX 6 8 0 0\nENDCHAR\n"   // no BITMAP: blank
    "STARTCHAR T\nENCODING 84\nDWIDTH 5 0\nBBX 5 1 1 8\nBITMAP\nF8\nENDCHAR\n"   // 1 past
    "STARTCHAR W\nENCODING 87\nDWIDTH 4 0\nBBX 6 1 0 8\nBITMAP\nFC\nENDCHAR\n"   // 2 past
    "STARTCHAR j\nENCODING 106\nDWIDTH 3 0\nBBX 4 8 -2 -3\nBITMAP\n"
    "10\n00\n10\n10\n10\n10\n10\nE0\nENDCHAR\n"
    "STARTCHAR cent\nENCODING 162\nDWIDTH 12 0\nBBX 3 3 0 2\nBITMAP\nE0\nA0\nE0\nENDCHAR\n"
    "ENDFONT\n";

class BdfFontTest : public testing::Test {
protected:
    ScratchFolder scratch{"tools_bdf_"};
    std::string dir = scratch.Str();
    std::string source = dir + "/tiny.bdf";
    void SetUp() override { WriteText(source, TINY_BDF); }
};

TEST_F(BdfFontTest, PixelsWhereTheFontPutsThem) {
    FontFiles f = MakeFont(dir, "tiny", source, {"--color", "#FFFFFF"});
    // 'A': 7 rows standing on the baseline, rows 3 to 9; its top pixel is column 2.
    EXPECT_EQ(f.TopInkRow('A'), 3);
    EXPECT_EQ(f.BottomInkRow('A'), 9);
    EXPECT_EQ(f.Pixel('A', 2, 3), 0xFFFF);
    EXPECT_EQ(f.Pixel('A', 1, 3), 0);
    EXPECT_EQ(f.Pixel('A', 4, 6), 0xFFFF);   // the bar of F8
    EXPECT_EQ(f.InkCount('A'), 1 + 2 + 2 + 5 + 2 + 2 + 2);
    EXPECT_EQ(f.BottomInkRow('g'), 12);
    EXPECT_EQ(f.Pixel('.', 1, 9), 0xFFFF);
    EXPECT_EQ(f.InkCount('.'), 1);
    EXPECT_EQ(f.Width('A'), 6);
    EXPECT_EQ(f.Width('g'), 5);
    EXPECT_EQ(f.Width(' '), 4);
    EXPECT_EQ(f.Width(0x9B), 10);        // 12 wide in the font, at most a cell
    EXPECT_EQ(f.InkCount(0x9B), 8);      // CP437 0x9B is the cent sign
    EXPECT_EQ(f.InkCount('B'), 0);
    EXPECT_EQ(f.Width('B'), 7);
    // Ink past the advance would be wiped by the next cell: it moves into the left bearing,
    // else the advance grows.
    EXPECT_EQ(f.Pixel('T', 0, 1), 0xFFFF);
    EXPECT_EQ(f.Pixel('T', 4, 1), 0xFFFF);
    EXPECT_EQ(f.Width('T'), 5);
    EXPECT_EQ(f.Pixel('W', 5, 1), 0xFFFF);
    EXPECT_EQ(f.Width('W'), 6);
    // Ink left of the pen cannot be drawn in the cell: the glyph moves right, its advance grows.
    EXPECT_EQ(f.InkCount('j'), 9);
    EXPECT_EQ(f.Pixel('j', 0, 12), 0xFFFF);
    EXPECT_EQ(f.Pixel('j', 3, 5), 0xFFFF);
    EXPECT_EQ(f.Width('j'), 4);
    // Characters the font lacks: blank with a space's width.
    EXPECT_EQ(f.InkCount('C'), 0);
    EXPECT_EQ(f.Width('C'), 4);

    FontFiles f850 = MakeFont(dir, "tiny850", source, {"--codepage", "CP850"});
    EXPECT_EQ(f850.InkCount(0x9B), 0);   // o slash there, which the font lacks
    EXPECT_EQ(f850.InkCount(0xBD), 8);   // and the cent sign has moved here
}

// A font in a charset of its own is mapped to Unicode and then to the code page.
TEST_F(BdfFontTest, CharsetOtherThanUnicode) {
    std::string latin2 = TINY_BDF;
    latin2.replace(latin2.find("\"ISO10646\""), 10, "\"ISO8859\"");
    latin2.replace(latin2.find("ENCODING \"1\""), 12, "ENCODING \"2\"");
    latin2.replace(latin2.find("ENCODING 162"), 12, "ENCODING 163");   // 0xA3 is L stroke there
    WriteText(dir + "/latin2.bdf", latin2);
    FontFiles f852 = MakeFont(dir, "f852", dir + "/latin2.bdf", {"--codepage", "CP852"});
    EXPECT_EQ(f852.InkCount(0x9D), 8);   // L stroke in 852
    EXPECT_EQ(f852.InkCount('A'), 16);
    FontFiles f437 = MakeFont(dir, "f437", dir + "/latin2.bdf");
    EXPECT_EQ(f437.InkCount(0x9C), 0);   // the pound sign: 0xA3 in Latin-1, not in Latin-2
    for (int c = 128; c < 256; ++c) EXPECT_EQ(f437.InkCount(uint8_t(c)), 0) << c;
}

TEST_F(BdfFontTest, GradientOverThe13Rows) {
    FontFiles f = MakeFont(dir, "grad", source, {"--gradient", "#FF0000", "#0000FF"});
    EXPECT_EQ(f.Pixel('|', 0, 0), 0xF800);
    EXPECT_EQ(f.Pixel('|', 0, 12), 0x001F);
    for (int y = 1; y < 13; ++y) {
        uint16_t above = f.Pixel('|', 0, y - 1), here = f.Pixel('|', 0, y);
        EXPECT_LE(here >> 11, above >> 11) << y;
        EXPECT_GE(here & 31, above & 31) << y;
    }
    // The middle row is about half way.
    uint16_t mid = f.Pixel('|', 0, 6);
    EXPECT_NEAR(mid >> 11, 16, 1);
    EXPECT_NEAR(mid & 31, 15, 1);
}

TEST_F(BdfFontTest, ShadowAndBold) {
    // The shadow takes a row: the baseline moves up by one, the shadow falls down-right.
    FontFiles s = MakeFont(dir, "shadow", source,
                           {"--shadow", "--color", "#FFFFFF", "--background", "#404040"});
    EXPECT_EQ(s.Pixel('.', 1, 8), 0xFFFF);
    EXPECT_EQ(s.Pixel('.', 2, 9), 0x0020);   // black shadow, kept off the key
    EXPECT_EQ(s.InkCount('.'), 2);
    EXPECT_EQ(s.Width('.'), 4);
    EXPECT_EQ(s.BottomInkRow('g'), 12);      // the shadow of the tail

    FontFiles b = MakeFont(dir, "bold", source, {"--bold", "--color", "#FFFFFF"});
    EXPECT_EQ(b.Pixel('.', 1, 9), 0xFFFF);
    EXPECT_EQ(b.Pixel('.', 2, 9), 0xFFFF);
    EXPECT_EQ(b.InkCount('.'), 2);
    EXPECT_EQ(b.Width('.'), 4);
}

// A TrueType glyph many times the size asked for (here capitals 32 em high) is damaged: it
// counts as missing and is never drawn, which would take long; the other glyphs are made
// (capitals and punctuation are the box here, small letters a triangle).
TEST(TrueTypeFont, AGlyphFarLargerThanItsSizeIsMissing) {
    ScratchFolder scratch{"tools_truetype_"};
    ASSERT_TRUE(scratch.Made());
    const std::string dir = scratch.Str();
    WriteFile(dir + "/tiny.ttf", testsupport::TinyTrueType());
    WriteFile(dir + "/huge.ttf", testsupport::TinyTrueType(32000));
    FontFiles tiny = MakeFont(dir, "tiny", dir + "/tiny.ttf", {"--size", "12"});
    EXPECT_GT(tiny.InkCount('A'), 0);
    std::vector<std::string> args = {"font", dir + "/huge.ttf", dir + "/huge", "--size", "12", "--bold"};
    std::string err;
    ASSERT_EQ(RunTool(CmdFont, args, &err), 0) << err;
    EXPECT_NE(err.find("characters of code page 437 not in " + dir + "/huge.ttf (first '!' (U+0021)): blank cells"),
              std::string::npos)
        << err;
    FontFiles huge{ReadFile(dir + "/huge.jqf"), ReadFile(dir + "/huge.jqs")};
    EXPECT_EQ(huge.InkCount('A'), 0);
    EXPECT_GT(huge.InkCount('a'), 0);
}

TEST_F(BdfFontTest, RefusesBadInput) {
    WriteText(dir + "/hex.bdf", "STARTFONT 2.1\nSTARTCHAR A\nENCODING 65\nBBX 2 2 0 0\nBITMAP\nZZ\n00\nENDCHAR\nENDFONT\n");
    WriteText(dir + "/short.bdf", "STARTFONT 2.1\nSTARTCHAR A\nENCODING 65\nBBX 2 3 0 0\nBITMAP\n00\n");
    WriteText(dir + "/huge.bdf", "STARTFONT 2.1\nSTARTCHAR A\nENCODING 65\nBBX 99999 2 0 0\nBITMAP\n00\nENDCHAR\n");
    WriteText(dir + "/text.ttf", "not a font\n");
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{dir + "/hex.bdf", dir + "/out"}},
        {{dir + "/short.bdf", dir + "/out"}},
        {{dir + "/huge.bdf", dir + "/out"}},
        {{dir + "/text.ttf", dir + "/out"}},
        {{dir + "/missing.ttf", dir + "/out"}},
        {{source, dir + "/out", "--size", "12"}},             // a BDF font has its own size
        {{DEJAVU, dir + "/out", "--size", "40"}},             // capitals and tails need 40+ rows
        {{DEJAVU, dir + "/out", "--codepage", "NO-SUCH-PAGE"}},
        {{DEJAVU, dir + "/out", "--color", "#12345"}},
        {{DEJAVU, dir + "/out", "--color", "#FFFFFF", "--gradient", "#000000", "#FFFFFF"}},
        {{DEJAVU, dir + "/out", "--gradient", "#000000"}},
        {{DEJAVU, dir + "/out", "--frobnicate"}},
        {{DEJAVU}},
        {{DEJAVU, dir + "/no/such/dir/out"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"font"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(RunTool(CmdFont, args, &err), 1) << args[1] << " " << (args.size() > 3 ? args[3] : "");
        EXPECT_TRUE(IsOneErrorLine(err, "font")) << err;
    }
    EXPECT_TRUE(ReadFile(dir + "/out.jqf").empty());
    std::string err;
    RunTool(CmdFont, {"font", dir + "/hex.bdf", dir + "/out"}, &err);
    EXPECT_NE(err.find("line 6"), std::string::npos) << err;
}

// The builder as a function: the default size keeps every glyph of text whole, at the sides as
// at the top and bottom; a size that cuts glyphs says which.
TEST(FontBuilder, DefaultSizeKeepsEveryGlyphOfTextWhole) {
    const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const struct {
        std::string source;
        bool shadow;
        int size;
        std::vector<std::string> cut;   // in the note on the sides, when the size cuts glyphs
    } cases[] = {
        {DEJAVU, false, 0, {}},
        {bold, true, 0, {}},
        {DEJAVU, false, 11, {"'@' (U+0040)", "'W' (U+0057)"}},
        {bold, true, 10, {"'@' (U+0040)", "'W' (U+0057)", "'m' (U+006D)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " size " + std::to_string(c.size) + (c.shadow ? " shadow" : ""));
        FontRecipe options;
        options.source = c.source;
        options.shadow = c.shadow;
        options.size = c.size;
        BuiltFont build;
        std::string error;
        ASSERT_TRUE(BuildFont(options, &build, &error)) << error;
        std::string sides, rows;
        for (const std::string& note : FlawNotes(build, options)) {
            if (note.find("sides") != std::string::npos) sides = note;
            if (note.find("13 rows") != std::string::npos) rows = note;
        }
        if (c.cut.empty()) {
            // Only the peseta sign, a symbol wider than any cell, may be cut.
            EXPECT_TRUE(sides.empty() || sides.find("1 glyph cut at the cell's sides (10 columns): '\xE2\x82\xA7'") == 0)
                << sides;
            EXPECT_EQ(rows, "");
        }
        for (const std::string& glyph : c.cut) EXPECT_NE(sides.find(glyph), std::string::npos) << sides;
        // The same, glyph by glyph, with its code: what a project build holds against the text.
        bool wCut = false;
        for (const FontFlaw& flaw : build.flaws) wCut |= flaw.kind == FontFlaw::CUT_SIDES && flaw.byte == 'W';
        EXPECT_EQ(wCut, !c.cut.empty());

        FontFiles f;
        f.glyphs = build.glyphs;
        f.widths.assign(build.widths.begin(), build.widths.begin() + 256);
        EXPECT_GT(f.InkCount('_'), 2);   // the underscore is not cut away below the cell
        if (c.cut.empty())
            for (unsigned char ch : std::string("W@m%_MgjQ")) {
                // Ink in the cell's last column (or the shadow's) means a glyph that reached past it.
                int right = 0;
                for (int y = 0; y < 13; ++y)
                    for (int x = 0; x < 10; ++x)
                        if (f.Pixel(ch, x, y)) right = std::max(right, x);
                EXPECT_LT(right, 10) << ch;
                EXPECT_LE(right + 1, f.Width(ch)) << ch;   // and the next cell leaves it whole
            }
    }
}

TEST(FontBuilder, ShadowColour) {
    FontRecipe options;
    options.source = DEJAVU;
    options.shadow = true;
    options.top = options.bottom = {255, 255, 255};
    options.background = {0, 0, 0};
    options.shadowColour = {255, 0, 0};
    BuiltFont build;
    std::string error;
    ASSERT_TRUE(BuildFont(options, &build, &error)) << error;
    FontFiles f;
    f.glyphs = build.glyphs;
    // The shadow of the stem of 'l': red over black.
    int red = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 10; ++x) {
            uint16_t v = f.Pixel('l', x, y);
            red += v != 0 && (v >> 11) >= 16 && (v >> 5 & 63) < 8 && (v & 31) < 4;
        }
    EXPECT_GT(red, 3);
    std::string err;
    ScratchFolder scratch{"tools_shadowcolour_"};
    EXPECT_EQ(RunTool(CmdFont, {"font", DEJAVU, scratch.File("f"), "--shadow-color", "#FF00"}, &err), 1);
    EXPECT_TRUE(IsOneErrorLine(err, "font")) << err;
}

}  // namespace
