// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of jqtool export that need no machine: text decoding, link geometry, safe names,
// reading documents, module audio.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "format/page_text.h"
#include "tests/support/export_fixture.h"
#include "tests/support/test_xm.h"
#include "tools/export/export_audio.h"
#include "tools/export/export_site.h"
#include "tools/export/export_text.h"

namespace {

using namespace exporttest;

CodePage Page(const std::string& name) {
    CodePage cp;
    std::string error;
    EXPECT_TRUE(cp.Load(name, &error)) << error;
    return cp;
}

PageText Decode(const Bytes& bytes, int font = 1, const char* codepage = "437") {
    return DecodePageText(ByteView(bytes.data(), bytes.size()), 0, font, Page(codepage));
}

TEST(ExportText, CodesFontsAndLineBreaks) {
    struct Case {
        const char* what;
        Bytes text;
        int startFont;
        std::string html;
        std::string plain;
        int endFont;
    };
    const Case cases[] = {
        {"font codes and a new line", {2, 'H', 'i', 13, 3, 'x', 255}, 1,
         "<span class=\"f1\">Hi</span>\n<span class=\"f2\">x</span>", "Hi\nx", 2},
        {"codes 4, 6, 7 are fonts 3, 4, 5", {4, 'a', 6, 'b', 7, 'c', 255}, 1,
         "<span class=\"f3\">a</span><span class=\"f4\">b</span><span class=\"f5\">c</span>", "abc", 5},
        {"code 9 skips four bytes, 13 and 255 among them", {'a', 9, 13, 255, 13, 255, 'b', 255}, 1,
         "<span class=\"f1\">ab</span>", "ab", 1},
        {"code 5 changes nothing", {'a', 5, 'b', 255}, 4, "<span class=\"f4\">ab</span>", "ab", 4},
        {"the font in force carries over", {'z', 255}, 3, "<span class=\"f3\">z</span>", "z", 3},
        {"the same font again keeps one span", {2, 'a', 2, 'b', 255}, 1, "<span class=\"f1\">ab</span>", "ab", 1},
        {"a font code with no character leaves no span", {'a', 13, 4, 13, 'b', 255}, 1,
         "<span class=\"f1\">a</span>\n\n<span class=\"f3\">b</span>", "a\n\nb", 3},
        {"byte 10 is a character, not a line break", {'a', 13, 10, 255}, 1,
         "<span class=\"f1\">a</span>\n<span class=\"f1\">\xEF\xBF\xBD</span>", "a\n\xEF\xBF\xBD", 1},
        {"markup is escaped", {'<', '&', '>', '"', 255}, 1, "<span class=\"f1\">&lt;&amp;&gt;&quot;</span>", "<&>\"", 1},
        {"code page 437: 130 is e acute, 225 sharp s", {'C', 'a', 'f', 130, ' ', 225, 255}, 1,
         "<span class=\"f1\">Caf\xC3\xA9 \xC3\x9F</span>", "Caf\xC3\xA9 \xC3\x9F", 1},
        {"only an end code", {255}, 2, "", "", 2},
    };
    for (const Case& c : cases) {
        PageText t = Decode(c.text, c.startFont);
        EXPECT_EQ(t.html, c.html) << c.what;
        EXPECT_EQ(t.plain, c.plain) << c.what;
        EXPECT_EQ(t.endFont, c.endFont) << c.what;
        EXPECT_TRUE(t.ended) << c.what;
    }
}

TEST(ExportText, CharactersUnderLinksBecomeAnchors) {
    // Every advance 6, but 'W' 20 in font 1; characters start at column 8, lines at row 5.
    Bytes widths(256, 6);
    widths['W' - 32] = 20;
    TextLayout layout;
    for (ByteView& w : layout.widths) w = ByteView(widths.data(), widths.size());
    layout.links = {{14, 5, 12, 13, " href=\"a\""},     // the middles of the 2nd and 3rd characters
                    {8, 5, 100, 13, " href=\"b\""},     // the whole first line, behind the first
                    {8 + 20, 18, 6, 13, " href=\"c\""}};  // second line, after the wide W
    Bytes text = {'x', 'y', 'z', 9, 13, 13, 13, 13, 'q', 13, 'W', 'v', 'u', 255};
    PageText t = DecodePageText(ByteView(text.data(), text.size()), 0, 1, Page("437"), &layout);
    EXPECT_EQ(t.html,
              "<a href=\"b\"><span class=\"f1\">x</span></a><a href=\"a\"><span class=\"f1\">yz</span></a>"
              "<a href=\"b\"><span class=\"f1\">q</span></a>\n"
              "<span class=\"f1\">W</span><a href=\"c\"><span class=\"f1\">v</span></a><span class=\"f1\">u</span>");
    // A font change inside a link keeps the link and changes the span.
    Bytes fonts = {'x', 3, 'y', 255};
    t = DecodePageText(ByteView(fonts.data(), fonts.size()), 0, 1, Page("437"), &layout);
    EXPECT_EQ(t.html, "<a href=\"b\"><span class=\"f1\">x</span></a><a href=\"a\"><span class=\"f2\">y</span></a>");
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
    EXPECT_FALSE(DecodePageText(ByteView(end.data(), end.size()), 5, 1, Page("437")).ended);
    EXPECT_FALSE(DecodePageText(ByteView(end.data(), end.size()), -1, 1, Page("437")).ended);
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

}  // namespace
