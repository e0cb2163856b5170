// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of jqtool export that need no machine: text decoding, link geometry, safe names,
// reading documents, module audio, the fonts' looks and roles, the web settings, the site's files.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "format/page_text.h"
#include "tests/support/export_fixture.h"
#include "tests/support/test_xm.h"
#include "tools/export/export_audio.h"
#include "tools/export/export_site.h"
#include "tools/export/export_text.h"
#include "tools/export/font_looks.h"
#include "tools/export/screen_picture.h"
#include "tools/export/site_files.h"
#include "tools/export/web_settings.h"

namespace {

using namespace exporttest;

CodePage Page(const std::string& name) {
    CodePage cp;
    std::string error;
    EXPECT_TRUE(cp.Load(name, &error)) << error;
    return cp;
}

// Every advance 6 but the space's 4, in all five fonts.
struct Widths {
    Bytes bytes = Bytes(256, 6);
    Widths() { bytes[0] = 4; }
    TextLayout Layout() const {
        TextLayout layout;
        for (ByteView& w : layout.widths) w = ByteView(bytes.data(), bytes.size());
        return layout;
    }
};

PageText Decode(const Bytes& bytes, int font = 1, const char* codepage = "437",
                const TextLayout& layout = Widths().Layout()) {
    return DecodePageText(ByteView(bytes.data(), bytes.size()), 0, font, Page(codepage), layout);
}

// Each line as "font:characters" runs, e.g. "1:Hi" or "1:a 3:b".
std::vector<std::string> Runs(const PageText& t, const CodePage& cp) {
    std::vector<std::string> out;
    for (const std::vector<TextGlyph>& line : t.lines) {
        std::string s;
        int font = 0;
        for (const TextGlyph& g : line) {
            if (g.font != font) s += (s.empty() ? "" : " ") + std::to_string(g.font) + ":";
            font = g.font;
            s += cp.Utf8(g.byte);
        }
        out.push_back(s);
    }
    return out;
}

TEST(ExportText, CodesFontsAndLineBreaks) {
    struct Case {
        const char* what;
        Bytes text;
        int startFont;
        std::vector<std::string> lines;
        std::string plain;
        int endFont;
    };
    const Case cases[] = {
        {"font codes and a new line", {2, 'H', 'i', 13, 3, 'x', 255}, 1, {"1:Hi", "2:x"}, "Hi\nx", 2},
        {"codes 4, 6, 7 are fonts 3, 4, 5", {4, 'a', 6, 'b', 7, 'c', 255}, 1, {"3:a 4:b 5:c"}, "abc", 5},
        {"code 9 skips four bytes, 13 and 255 among them", {'a', 9, 13, 255, 13, 255, 'b', 255}, 1, {"1:ab"}, "ab", 1},
        {"code 5 changes nothing", {'a', 5, 'b', 255}, 4, {"4:ab"}, "ab", 4},
        {"the font in force carries over", {'z', 255}, 3, {"3:z"}, "z", 3},
        {"a font code with no character", {'a', 13, 4, 13, 'b', 255}, 1, {"1:a", "", "3:b"}, "a\n\nb", 3},
        {"byte 10 is a character, not a line break", {'a', 13, 10, 255}, 1, {"1:a", "1:\xEF\xBF\xBD"},
         "a\n\xEF\xBF\xBD", 1},
        {"code page 437: 130 is e acute, 225 sharp s", {'C', 'a', 'f', 130, ' ', 225, 255}, 1,
         {"1:Caf\xC3\xA9 \xC3\x9F"}, "Caf\xC3\xA9 \xC3\x9F", 1},
        {"only an end code", {255}, 2, {}, "", 2},
    };
    for (const Case& c : cases) {
        PageText t = Decode(c.text, c.startFont);
        EXPECT_EQ(Runs(t, Page("437")), c.lines) << c.what;
        EXPECT_EQ(t.plain, c.plain) << c.what;
        EXPECT_EQ(t.endFont, c.endFont) << c.what;
        EXPECT_TRUE(t.ended) << c.what;
    }
    // The pen as the viewer moves it: from column 8, by each character's width.
    PageText t = Decode({'a', ' ', 'b', 13, 'c', 255});
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0][0].x, 8);
    EXPECT_EQ(t.lines[0][1].x, 14);
    EXPECT_EQ(t.lines[0][2].x, 18);
    EXPECT_EQ(t.lines[1][0].x, 8);
}

TEST(ExportText, CharactersUnderLinks) {
    // Every advance 6, but 'W' 20 in font 1; characters start at column 8, lines at row 5.
    Bytes widths(256, 6);
    widths['W' - 32] = 20;
    TextLayout layout;
    for (ByteView& w : layout.widths) w = ByteView(widths.data(), widths.size());
    layout.links = {{14, 5, 12, 13, ""},        // the middles of the 2nd and 3rd characters
                    {8, 5, 100, 13, ""},        // the whole first line, behind the first
                    {8 + 20, 18, 6, 13, ""}};   // second line, after the wide W
    PageText t = Decode({'x', 'y', 'z', 9, 13, 13, 13, 13, 'q', 13, 'W', 'v', 'u', 255}, 1, "437", layout);
    ASSERT_EQ(t.lines.size(), 2u);
    std::vector<int32_t> first, second;
    for (const TextGlyph& g : t.lines[0]) first.push_back(g.link);
    for (const TextGlyph& g : t.lines[1]) second.push_back(g.link);
    EXPECT_EQ(first, (std::vector<int32_t>{1, 0, 0, 1}));
    EXPECT_EQ(second, (std::vector<int32_t>{-1, 2, -1}));
}

TEST(ExportText, OtherCodePagesAndBadNames) {
    Bytes text = {0x80, 0xE9, 255};
    EXPECT_EQ(Decode(text, 1, "1252").plain, "\xE2\x82\xAC\xC3\xA9");   // euro sign, e acute
    EXPECT_EQ(Decode(text, 1, "CP850").plain, "\xC3\x87\xC3\x9A");       // C cedilla, U acute
    CodePage cp;
    std::string error;
    EXPECT_FALSE(cp.Load("no-such-page", &error));
    EXPECT_NE(error.find("no-such-page"), std::string::npos);
}

TEST(ExportText, StaysInsideTheDocument) {
    // No end code: decoding stops at the end of the bytes, also inside the bytes code 9 skips.
    for (const Bytes& text : {Bytes{'a', 'b'}, Bytes{'a', 9, 13}}) {
        PageText t = Decode(text);
        EXPECT_FALSE(t.ended);
        EXPECT_EQ(t.plain, "a" + std::string(text[1] == 'b' ? "b" : ""));
    }
    Bytes end = {255};
    EXPECT_FALSE(DecodePageText(ByteView(end.data(), end.size()), 5, 1, Page("437"), Widths().Layout()).ended);
    EXPECT_FALSE(DecodePageText(ByteView(end.data(), end.size()), -1, 1, Page("437"), Widths().Layout()).ended);
    // Widths the width file does not hold move the pen by nothing.
    Bytes few(3, 6);
    TextLayout layout;
    for (ByteView& w : layout.widths) w = ByteView(few.data(), few.size());
    PageText t = Decode({'!', 'z', 'a', 255}, 1, "437", layout);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0][1].x, 14);
    EXPECT_EQ(t.lines[0][2].x, 14);
}

// A page's text is read as far as PAGE_TEXT_MOST_BYTES: a megabyte of characters gives the
// 65536 that fit, and the page is marked cut, not ended; an end code right at the bound ends it.
TEST(ExportText, AtMostWhatAPageCanShow) {
    Bytes huge(1 << 20, 'a');
    huge.push_back(255);
    PageText t = Decode(huge);
    EXPECT_TRUE(t.cut);
    EXPECT_FALSE(t.ended);
    EXPECT_EQ(t.plain, std::string(PAGE_TEXT_MOST_BYTES, 'a'));
    Bytes full(PAGE_TEXT_MOST_BYTES, 'a');
    full.push_back(255);
    t = Decode(full);
    EXPECT_TRUE(t.ended);
    EXPECT_FALSE(t.cut);
}

TEST(ExportGeometry, LinksCoverTheRowsTheReaderTakes) {
    // y1 = 40, y2 = 53: screen rows 66 to 77, page rows 1 to 12; columns strictly inside.
    ScreenBox screen = LinkScreenBox({10, 40, 30, 53, 1, "a.jqa"});
    EXPECT_EQ(screen.x, 11);
    EXPECT_EQ(screen.w, 19);
    EXPECT_EQ(screen.y, 66);
    EXPECT_EQ(screen.y + screen.h - 1, 77);
    ScreenBox page = PageBox(screen);
    EXPECT_EQ(page.y, 1);
    EXPECT_EQ(page.y + page.h - 1, 12);

    // No integer strictly between 100 and 101: nothing to click.
    EXPECT_TRUE(LinkScreenBox({100, 40, 101, 60, 1, "a.jqa"}).Empty());
    EXPECT_TRUE(LinkScreenBox({50, 40, 20, 60, 1, "a.jqa"}).Empty());

    // The hidden corner (0, 0, 95, 24) holds columns 1 to 94 and rows 1 to 23.
    ScreenBox corner = PanelBox(0, 0, 95, 24);
    EXPECT_EQ(corner.x, 1);
    EXPECT_EQ(corner.w, 94);
    EXPECT_EQ(corner.y, 1);
    EXPECT_EQ(corner.h, 23);
    // Above the page picture: no page rows at all; huge bounds saturate instead of wrapping.
    EXPECT_TRUE(PageBox(corner).Empty());
    ScreenBox huge = LinkScreenBox({0, 2147483640, 640, 2147483647, 1, "a.jqa"});
    EXPECT_TRUE(PageBox(huge).Empty());
}

TEST(ExportNames, SafeForFiles) {
    const std::pair<const char*, const char*> cases[] = {
        {"mainmenu.jqa", "mainmenu"}, {"HELP.JQA", "help"},   {"a b.jqa", "a_b"},       {"../etc", "___etc"},
        {"music1.xm", "music1_xm"},   {"", "_"},              {".jqa", "_jqa"},         {"x/y\\z:w", "x_y_z_w"},
        {"\xE4rger.jqa", "_rger"},    {"a-b_c.JqA", "a-b_c"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(SafeName(in), out) << in;

    SiteNames names;
    EXPECT_EQ(names.Base("A.jqa"), "a");
    EXPECT_EQ(names.Base("a.JQA"), "a");        // resource names match whatever the case
    EXPECT_EQ(names.Base("a_b.jqa"), "a_b");
    EXPECT_EQ(names.Base("a.b.jqa"), "a_b-2");  // would collide
    EXPECT_EQ(names.Base("a b.jqa"), "a_b-3");
    EXPECT_EQ(names.Base("a_b.jqa"), "a_b");
    EXPECT_EQ(PageFileName("a_b-2", 7), "a_b-2-7.html");
}

TEST(ExportDocument, PagesPicturesLinks) {
    Bytes doc = BuildDocument("T\x82tle", 3,
                              {{2, Text("two"), {{"p.btm", 1, 36, 1}}, {{1, 40, 9, 53, 0, "m.xm"}}},
                               {1, Text("one"), {}, {{1, 40, 9, 53, 2, "x.jqa"}, {2, 41, 10, 54, 1, "y.jqa"}}},
                               {2, Text("shadowed"), {}, {}}});
    ExportDocument out;
    std::string error;
    ASSERT_TRUE(ReadExportDocument(ByteView(doc.data(), doc.size()), &out, &error)) << error;
    EXPECT_EQ(out.pageCount, 3);
    EXPECT_EQ(std::string(out.title.begin(), out.title.end()), "T\x82tle");
    ASSERT_EQ(out.pages.size(), 2u);
    EXPECT_EQ(out.missingPages, std::vector<int32_t>{3});
    const ExportPage* two = FindExportPage(out, 2);
    ASSERT_NE(two, nullptr);   // the first entry numbered 2 wins
    ASSERT_EQ(two->pictures.size(), 1u);
    EXPECT_EQ(two->pictures[0].name, "p.btm");
    EXPECT_EQ(two->pictures[0].y, 36);
    ASSERT_EQ(two->links.size(), 1u);
    EXPECT_EQ(two->links[0].page, 0);
    EXPECT_EQ(two->links[0].name, "m.xm");
    const ExportPage* one = FindExportPage(out, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->links.size(), 2u);
    EXPECT_EQ(one->links[1].name, "y.jqa");
    EXPECT_EQ(one->links[1].y2, 54);
    EXPECT_TRUE(one->complete);

    // Cut inside the link list of the last page: what was read stays, the page is incomplete.
    Bytes cut = BuildDocument("C", 1, {{1, Text("x"), {}, {{1, 40, 9, 53, 2, "x.jqa"}, {1, 60, 9, 70, 2, "y.jqa"}}}});
    cut.resize(88 + 8 + 4 + 4 + 33 + 10);
    ASSERT_TRUE(ReadExportDocument(ByteView(cut.data(), cut.size()), &out, &error));
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_FALSE(out.pages[0].complete);
    EXPECT_EQ(out.pages[0].links.size(), 1u);

    // Pictures past the 256 the reader draws and links past the 40 it keeps are counted.
    std::vector<testsupport::PicRec> pictures(300, {"p.btm", 0, 35, 0});
    std::vector<testsupport::LinkRec> links(45, {1, 40, 9, 53, 2, "x.jqa"});
    Bytes many = BuildDocument("M", 1, {{1, Text("x"), pictures, links}});
    ASSERT_TRUE(ReadExportDocument(ByteView(many.data(), many.size()), &out, &error));
    EXPECT_EQ(out.pages[0].pictures.size(), 256u);
    EXPECT_EQ(out.pages[0].pictureCount, 300u);
    EXPECT_EQ(out.pages[0].links.size(), 40u);
    EXPECT_EQ(out.pages[0].linkCount, 45u);
    EXPECT_TRUE(out.pages[0].complete);

    // A page count whose pages the table does not hold is no document either.
    Bytes empty = BuildDocument("E", 2, {{7, Text("x"), {}, {}}});
    EXPECT_FALSE(ReadExportDocument(ByteView(empty.data(), empty.size()), &out, &error));
    Bytes none = BuildDocument("N", 0, {});
    EXPECT_FALSE(ReadExportDocument(ByteView(none.data(), none.size()), &out, &error));
    EXPECT_FALSE(ReadExportDocument(ByteView(none.data(), 40), &out, &error));
}

// Length and loudness of an Ogg Vorbis file, read back with libvorbisfile.
bool ReadOgg(const std::string& path, double* seconds, double* peak) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    *seconds = ov_time_total(&vf, -1);
    *peak = 0;
    float** pcm;
    int section;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
        for (long k = 0; k < n; k++) *peak = std::max(*peak, double(std::fabs(pcm[0][k])));
    ov_clear(&vf);
    return true;
}

TEST(ExportAudio, ModuleLengthOrTheLimit) {
    ScratchFolder folder("jqexport-audio-");
    fs::path dir = folder.Path();
    Bytes tune = WriteXm(ToneThenSilence(49));   // 1 s of tone, 1 s of silence
    ExportAudioResult result;
    std::string error;
    std::string whole = (dir / "whole.ogg").string();
    ASSERT_TRUE(ExportModuleAudio(tune.data(), tune.size(), whole, 60, &result, &error)) << error;
    EXPECT_NEAR(result.moduleSeconds, 2.0, 0.05);
    EXPECT_NEAR(result.seconds, result.moduleSeconds, 0.01);
    double seconds = 0, peak = 0;
    ASSERT_TRUE(ReadOgg(whole, &seconds, &peak));
    EXPECT_NEAR(seconds, 2.0, 0.05);
    EXPECT_GT(peak, 0.05);   // the tone is heard

    std::string cut = (dir / "cut.ogg").string();
    ASSERT_TRUE(ExportModuleAudio(tune.data(), tune.size(), cut, 0.5, &result, &error)) << error;
    ASSERT_TRUE(ReadOgg(cut, &seconds, &peak));
    EXPECT_NEAR(seconds, 0.5, 0.02);

    Bytes junk(100, 7);
    EXPECT_FALSE(ExportModuleAudio(junk.data(), junk.size(), (dir / "junk.ogg").string(), 60, &result, &error));
    EXPECT_NE(error.find("libopenmpt"), std::string::npos);
    EXPECT_FALSE(ExportModuleAudio(tune.data(), tune.size(), (dir / "no" / "such.ogg").string(), 60, &result, &error));
    fs::remove_all(dir);
}

// ---- the fonts ----

// A font whose letters are a stem `stroke` pixels wide in `ink`, edged by a pixel half way to the
// page on each side and a shadow of 0x0841 below, blended on `page`.
Bytes StemFont(uint16_t ink, uint16_t edge, int stroke, int top) {
    Bytes cells(size_t(256) * GLYPH_BYTES, 0);
    auto set = [&](int cell, int x, int y, uint16_t v) {
        size_t at = size_t(cell) * GLYPH_BYTES + size_t(y) * GLYPH_WIDTH * 2 + size_t(x) * 2;
        cells[at] = uint8_t(v), cells[at + 1] = uint8_t(v >> 8);
    };
    for (int cell = 1; cell < 95; cell++)
        for (int y = top; y < 12; y++) {
            set(cell, 2, y, edge);
            for (int k = 0; k < stroke; k++) set(cell, 3 + k, y, ink);
            set(cell, 3 + stroke, y, edge);
            set(cell, 4 + stroke, y + 1, 0x0841);
        }
    return cells;
}

TEST(FontLooks, InkWeightHeightAndWidths) {
    const Rgb page = RgbOf565(0x10A4);
    Bytes widths(256, 6), mono(256, 6);
    widths['i' - 32] = 3;
    Bytes regular = StemFont(0xD6DD, 0x738E, 1, 2), bold = StemFont(0xFE60, 0x8B00, 2, 2), short_ = StemFont(0xD6DD, 0x738E, 1, 5);
    FontLook a = ReadFontLook(ByteView(regular.data(), regular.size()), ByteView(widths.data(), widths.size()), page);
    FontLook b = ReadFontLook(ByteView(bold.data(), bold.size()), ByteView(mono.data(), mono.size()), page);
    FontLook c = ReadFontLook(ByteView(short_.data(), short_.size()), ByteView(widths.data(), widths.size()), page);
    EXPECT_TRUE(a.inked);
    EXPECT_EQ(a.ink, RgbOf565(0xD6DD)) << "the stem, not its edges or shadow";
    EXPECT_EQ(b.ink, RgbOf565(0xFE60));
    EXPECT_GT(b.weight, a.weight * 1.5);
    EXPECT_FALSE(a.mono);
    EXPECT_TRUE(b.mono);
    EXPECT_EQ(a.height, 10);
    EXPECT_EQ(c.height, 7);
    Bytes blank(size_t(256) * GLYPH_BYTES, 0);
    EXPECT_FALSE(ReadFontLook(ByteView(blank.data(), blank.size()), ByteView(widths.data(), widths.size()), page).inked);
    EXPECT_FALSE(ReadFontLook(ByteView(), ByteView(), page).inked);
}

TEST(FontLooks, ColoursMadeReadable) {
    const Rgb dark = {0x10, 0x14, 0x21}, light = {0xF4, 0xF0, 0xE8};
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(dark, dark), 1.0, 1e-9);
    for (Rgb page : {dark, light})
        for (Rgb ink : {Rgb{0x20, 0x28, 0x40}, Rgb{0x80, 0x80, 0x80}, Rgb{0xE0, 0xD0, 0x60}, Rgb{0x60, 0xAE, 0xE4}}) {
            Rgb readable = Readable(ink, page, 4.5);
            EXPECT_GE(ContrastRatio(readable, page), 4.5) << CssColour(ink) << " on " << CssColour(page);
            if (ContrastRatio(ink, page) >= 4.5) {
                EXPECT_EQ(readable, ink) << "kept as it is";
            }
        }
    EXPECT_EQ(CssColour({0x0a, 0xbc, 0xff}), "#0abcff");
}

TEST(FontLooks, RolesFromUseAndLooks) {
    FontLook regular, heavy, mono;
    regular.weight = 12, regular.height = 7;
    heavy.weight = 16, heavy.height = 7;
    mono.weight = 12, mono.height = 7, mono.mono = true;
    FontLook taller = heavy;
    taller.height = 9;
    auto roles = [](std::vector<FontLook> looks, std::vector<FontUse> use) {
        FontRole out[FONT_COUNT];
        AssignFontRoles(looks.data(), use.data(), out);
        return std::vector<FontRole>(out, out + FONT_COUNT);
    };
    // The sample issue's way: body, headings on lines of their own, links, emphasis, commands.
    EXPECT_EQ(roles({regular, heavy, regular, regular, mono},
                    {{9000, 300, 40}, {400, 0, 380}, {300, 280, 0}, {200, 0, 60}, {150, 0, 0}}),
              (std::vector<FontRole>{ROLE_BODY, ROLE_HEADING, ROLE_LINK, ROLE_EMPHASIS, ROLE_CODE}));
    // The body is the font of the most characters, whichever it is; the taller of two heading
    // fonts heads; a light font on lines of its own is a heading only when it stands nearly
    // always alone; an unused font is emphasis.
    EXPECT_EQ(roles({heavy, regular, taller, regular, regular},
                    {{400, 0, 390}, {9000, 0, 0}, {100, 0, 100}, {500, 0, 450}, {0, 0, 0}}),
              (std::vector<FontRole>{ROLE_SUBHEADING, ROLE_BODY, ROLE_HEADING, ROLE_SUBHEADING, ROLE_EMPHASIS}));
    EXPECT_EQ(roles({regular, regular, regular, regular, regular}, {{20, 0, 0}, {10, 0, 7}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})[1],
              ROLE_EMPHASIS);
}

// ---- the web settings ----

TEST(WebSettings, LanguageWordsAndProblems) {
    struct Case {
        const char* what;
        std::string text;
        std::string language, title, url, previous, back;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"nothing given: English", "", "en", "", "", "Previous", "Back", {}},
        {"Czech words built in", "language: cs\n", "cs", "", "", "P\u0159edchoz\u00ed", "Zp\u011bt", {}},
        {"a region of German", "# the Austrian edition\nlanguage: de-AT\r\ntitle: Ausgabe 6\n", "de-AT", "Ausgabe 6", "",
         "Vorherige", "Zur\u00fcck", {}},
        {"a word given wins, before or after the language", "back: Retour arri\u00e8re\nlanguage: fr\n", "fr", "", "",
         "Pr\u00e9c\u00e9dente", "Retour arri\u00e8re", {}},
        {"no words for Polish: English", "language: pl\n", "pl", "", "", "Previous", "Back", {}},
        {"the address ends in a slash", "url: https://example.org/issue6\n", "en", "", "https://example.org/issue6/",
         "Previous", "Back", {}},
        {"problems named by line; the rest kept",
         "language: english\nurl: ftp://x/\nsearch\nnonsense: 1\nnext:\ntitle: Fine\n", "en", "Fine", "", "Previous",
         "Back",
         {"web.txt line 1: language: 'english' is no language tag", "web.txt line 2: url: 'ftp://x/' is no web address",
          "web.txt line 3: expected 'key: value'", "web.txt line 4: nonsense: unknown key 'nonsense'",
          "web.txt line 5: next: the value is empty"}},
        {"a control character", "title: a\x1b[2Jb\n", "en", "", "", "Previous", "Back",
         {"web.txt line 1: title: the value is not one line of UTF-8 text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebSettings settings;
        std::vector<std::string> problems;
        ParseWebSettings(Bytes(c.text.begin(), c.text.end()), &settings, &problems);
        EXPECT_EQ(settings.Language(), c.language);
        EXPECT_EQ(settings.Title(), c.title);
        EXPECT_EQ(settings.Url(), c.url);
        EXPECT_EQ(settings.Word(WORD_PREVIOUS), c.previous);
        EXPECT_EQ(settings.Word(WORD_BACK), c.back);
        ASSERT_EQ(problems.size(), c.problems.size());
        for (size_t k = 0; k < problems.size(); k++) EXPECT_EQ(problems[k].find(c.problems[k]), 0u) << problems[k];
    }
    // Every word has its key, and every key is taken.
    WebSettings settings;
    std::string why;
    for (int w = 0; w < WORD_COUNT; w++) {
        EXPECT_TRUE(settings.Set(WebWordKey(WebWord(w)), "w" + std::to_string(w), &why)) << why;
        EXPECT_EQ(settings.Word(WebWord(w)), "w" + std::to_string(w));
    }
    EXPECT_EQ(WebSettingsText({{"language", "cs"}, {"title", "\u010casopis"}}), "language: cs\ntitle: \u010casopis\n");
}

// ---- the site's files and pictures ----

TEST(SiteFiles, NamesByContentAndGzipCopies) {
    EXPECT_EQ(ContentName("site", ".css", "a{}"), ContentName("site", ".css", "a{}"));
    EXPECT_NE(ContentName("site", ".css", "a{}"), ContentName("site", ".css", "b{}"));
    EXPECT_EQ(ContentName("site", ".css", "a{}").size(), std::string("site-").size() + 12 + 4);
    for (auto [name, text] : {std::pair{"a.html", true}, {"b.css", true}, {"c.js", true}, {"d.png", false},
                              {"e.ogg", false}, {"f.html.gz", false}, {".html", false}})
        EXPECT_EQ(Compressible(name), text) << name;

    ScratchFolder folder("jqexport-gzip-");
    const std::string path = (folder.Path() / "page.html").string();
    std::string text;
    for (int k = 0; k < 200; k++) text += "<p>Line " + std::to_string(k) + " of the page</p>\n";
    uint64_t size = 0;
    std::string why;
    ASSERT_TRUE(WriteGzipCopy(path, text, &size, &why)) << why;
    std::string gz = ReadText(path + ".gz");
    EXPECT_EQ(gz.size(), size);
    EXPECT_LT(gz.size(), text.size() / 4);
    // Read back as a browser would: gzip.
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string back(text.size() + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(gz.data());
    z.avail_in = uInt(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(back.data());
    z.avail_out = uInt(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    back.resize(back.size() - z.avail_out);
    inflateEnd(&z);
    EXPECT_EQ(back, text);
    // A small file gets its copy too, so that none of an earlier export is left to be served.
    ASSERT_TRUE(WriteGzipCopy(path, "<p>", &size, &why)) << why;
    EXPECT_GT(size, 0u);
}

TEST(ScreenPictures, PlacesColoursAndIcon) {
    Screen screen = BlankScreen();
    // The page colour: the commonest under the page, whatever lies above or below it.
    Bytes panel = testsupport::SolidPicture(640, 480, 0x1234);
    ASSERT_TRUE(DrawPictureCentred(&screen, ByteView(panel.data(), panel.size())));
    Bytes top = testsupport::SolidPicture(640, 65 + 100, 0xFFFF);
    ASSERT_TRUE(DrawPicture(&screen, ByteView(top.data(), top.size()), 0, 0, false));
    EXPECT_EQ(PageColour(screen, {1, 2, 3}), RgbOf565(0x1234));
    EXPECT_EQ(PageColour(BlankScreen(), {1, 2, 3}), (Rgb{1, 2, 3}));
    // A keyed picture leaves what lies beneath where it is 0; pictures are cut at the edges.
    Bytes keyed = testsupport::PictureBytes(2, 1, {0, 0xF800});
    ASSERT_TRUE(DrawPicture(&screen, ByteView(keyed.data(), keyed.size()), 639, 479, true));
    EXPECT_EQ(screen[size_t(479) * 640 + 639], 0x1234);
    ASSERT_TRUE(DrawPicture(&screen, ByteView(keyed.data(), keyed.size()), -1, 0, true));
    EXPECT_EQ(screen[0], 0xF800);
    EXPECT_FALSE(DrawPicture(&screen, ByteView(keyed.data(), keyed.size() - 1), 0, 0, false));
    // The icon: a square averaged down.
    std::vector<uint8_t> rgb = {0, 0, 0, 200, 100, 0, 100, 100, 100, 0, 0, 4};   // 2 x 2
    EXPECT_EQ(ReduceSquare(rgb, 2, 2, 0, 0, 2, 1), (std::vector<uint8_t>{75, 50, 26}));
    EXPECT_EQ(ReduceSquare(rgb, 2, 2, 0, 0, 2, 2), rgb);
    EXPECT_EQ(ReduceSquare(rgb, 2, 2, 1, 1, 2, 1), (std::vector<uint8_t>{0, 0, 1})) << "outside is black";
}

}  // namespace
