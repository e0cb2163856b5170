// SPDX-License-Identifier: GPL-2.0-or-later
// The document compiler: layout, errors, and round trips through the real CDocument; the jqtool
// commands doc, dump and render end to end.
#include "tools/docs/doc_compiler.h"

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/doc_fixture.h"
#include "tools/codepage/transliteration.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

using namespace doctest;

namespace {

int Advance(int font, uint8_t c) {
    return font == 1 && c == 'H' ? 7 : kWidth;
}

class CompilerTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        WriteFonts();
        fs::create_directories(folder_ / "src/fonts");
        fs::create_directories(folder_ / "src/pics");
        for (int f = 1; f <= 5; f++) WriteTo("src/fonts/font" + std::to_string(f) + ".jqs", FontWidths(f));
        Bytes picture = BuildPicture(50, 20, std::vector<uint16_t>(1000, kPicture));
        WriteTo("src/pics/pic.btm", picture);
        Write("pic.btm", picture);
    }

    void WriteTo(const std::string& path, const Bytes& bytes) {
        std::ofstream out(folder_ / path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Compiles src/src.txt; *error gets the first error, formatted.
    bool Compile(const std::string& source, DocCompileResult* result, std::string* error,
                 const DocCompileOptions& options = DocCompileOptions()) {
        bool ok = CompileDocumentText(Source(), source, options, result);
        error->clear();
        for (const DocDiagnostic& d : result->diagnostics)
            if (d.severity == DocDiagnostic::ERROR && error->empty()) *error = FormatDiagnostic(d);
        return ok;
    }
    std::string Source() const { return (folder_ / "src/src.txt").string(); }

    static constexpr uint16_t kPicture = 0x7777;
};

const char kHeader[] = "# a test\ntitle: Round trip\nfonts: fonts\npictures: pics\n\n";

TEST_F(CompilerTest, CompiledPagesRenderTheirTextWhereItWasPutAndLinksCoverIt) {
    std::string source = std::string(kHeader) +
        "{1}Hello world, this is a paragraph long enough to wrap: it goes on and on, with more words than\n"
        "one line of the page can hold. See [the other document on page two, with a link text so long that it\n"
        "cannot help running over the end of a line and on to the next one](other.jqa#2) and {2}[music](music1.xm).\n"
        "\n"
        "Second paragraph in font two, with [a link that stops the music](silence) in it.\n"
        "@picture pic.btm 500 200 keyed\n"
        "@page\n"
        "{3}Page two, \xC3\xA9t\xC3\xA9.\n";
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(source, &result, &error)) << error;
    ASSERT_EQ(result.pages, 2);
    Write("rt.jqa", result.document);

    const struct {
        const char* name;
        int32_t page;
    } targets[] = {{"other.jqa", 2}, {"music1.xm", 0}, {"silence", 0}};
    std::map<int, int> linkRows;   // link -> distinct rows its text covers
    CDocument viewer;
    viewer.LoadFonts(&resource);
    for (int page = 1; page <= 2; page++) {
        viewer.Open("rt.jqa", page, 0);
        EXPECT_STREQ(viewer.Title(), "Round trip");
        int checked = 0;
        std::map<int, std::vector<int>> rows;
        for (const PlacedChar& c : result.chars) {
            if (c.page != page) continue;
            const int w = Advance(c.font, c.code);
            const uint16_t ink = c.code == ' ' ? 0 : InkOf(c.font, c.code);
            for (int r = c.y; r < c.y + GLYPH_HEIGHT; r++)
                for (int k = c.x; k < c.x + w; k++) ASSERT_EQ(Pixel(viewer.pagePicture, k, r), ink) << int(c.code) << " at " << k << "," << r;
            checked++;
            // Screen corners of what shows of the character, against the strict-inside rule.
            const int sx0 = c.x, sx1 = c.x + w - 1, sy0 = c.y + 65, sy1 = c.y + 12 + 65;
            int hit = -1;
            for (int k = 0; k < DOC_LINKS && hit < 0; k++) {
                const Link& l = viewer.links[k];
                if (l.x1 < sx0 && sx1 < l.x2 && l.y1 < sy0 && sy1 < l.y2) hit = k;
            }
            if (c.link < 0) {
                EXPECT_LT(hit, 0) << "character " << int(c.code) << " at " << c.x << "," << c.y << " is inside a link";
            } else {
                ASSERT_GE(hit, 0) << "link character at " << c.x << "," << c.y;
                EXPECT_STREQ(viewer.links[hit].name, targets[c.link].name);
                EXPECT_EQ(viewer.links[hit].page, targets[c.link].page);
                // Its bounds lie on the pixels just outside the text.
                EXPECT_TRUE(viewer.links[hit].x1 < sx0 && viewer.links[hit].y1 == sy0 - 1 && viewer.links[hit].y2 == sy1 + 1);
                rows[c.link].push_back(c.y);
            }
        }
        EXPECT_GT(checked, page == 1 ? 250 : 10);
        for (auto& [link, ys] : rows) linkRows[link] = static_cast<int>(std::set<int>(ys.begin(), ys.end()).size());
        // One record per link and line, and nothing more in the table.
        int records = 0;
        for (auto& [link, ys] : rows) records += static_cast<int>(std::set<int>(ys.begin(), ys.end()).size());
        for (int k = 0; k < DOC_LINKS; k++) EXPECT_EQ(viewer.links[k].x2 != 0, k < records) << k;
        if (page == 1) {
            EXPECT_EQ(Pixel(viewer.pagePicture, 500, 200), kPicture);
            EXPECT_EQ(Pixel(viewer.pagePicture, 549, 219), kPicture);
        }
    }
    EXPECT_GE(linkRows[0], 2);   // the long link wraps
    EXPECT_EQ(linkRows.size(), 3u);
    // "été" in code page 437.
    int accents = 0;
    for (const PlacedChar& c : result.chars) accents += c.code == 0x82 && c.font == 3;
    EXPECT_EQ(accents, 2);
    viewer.ReleaseFonts();
}

TEST_F(CompilerTest, LayoutRules) {
    DocCompileResult result;
    std::string error;
    auto firstOfLine = [&](int page, int line) -> const PlacedChar* {
        for (const PlacedChar& c : result.chars)
            if (c.page == page && c.y == 5 + 13 * line) return &c;
        return nullptr;
    };

    std::string lines = kHeader;
    for (int k = 0; k < 30; k++) lines += "L" + std::to_string(k) + " \\\n";
    ASSERT_TRUE(Compile(lines, &result, &error)) << error;
    EXPECT_EQ(result.pages, 2);
    ASSERT_NE(firstOfLine(1, 23), nullptr);
    ASSERT_NE(firstOfLine(2, 0), nullptr);
    EXPECT_EQ(firstOfLine(2, 0)->code, 'L');
    EXPECT_EQ(result.chars[result.chars.size() - 1].page, 2);
    EXPECT_EQ(firstOfLine(2, 6), nullptr);   // L24 to L29: lines 0 to 5 of page 2

    ASSERT_TRUE(Compile(std::string(kHeader) + "one\n\ntwo\n@line 2\nthree\n@align center\nAB\n@align right\nAB\n", &result, &error)) << error;
    ASSERT_NE(firstOfLine(1, 2), nullptr);   // a paragraph gap of one line
    EXPECT_EQ(firstOfLine(1, 2)->code, 't');
    EXPECT_EQ(firstOfLine(1, 5)->code, 't');   // @line 2 in place of the gap
    EXPECT_EQ(firstOfLine(1, 7)->x, 8 + (632 - 8 - 12) / 2 / 6 * 6);
    EXPECT_EQ(firstOfLine(1, 9)->x, 8 + (632 - 8 - 12) / 6 * 6);

    // A page starts with the font in force, whatever page the reader showed before.
    ASSERT_TRUE(Compile(std::string(kHeader) + "{4}a\n@page\nb\n", &result, &error)) << error;
    Write("f.jqa", result.document);
    CDocument viewer;
    viewer.LoadFonts(&resource);
    viewer.Open("f.jqa", 2, 0);
    EXPECT_EQ(Pixel(viewer.pagePicture, 8, 5), InkOf(4, 'b'));
    viewer.ReleaseFonts();
}

// Links to anchors follow the anchor wherever the text around it flows.
TEST_F(CompilerTest, AnchorsResolveToThePageTheyLandOn) {
    DocCompileOptions options;
    options.name = "self.jqa";
    auto compile = [&](const std::string& before, DocCompileResult* result) {
        std::string error;
        std::string source = std::string(kHeader) + "@anchor top\n[up](#top) [down](#late) [same](SELF.JQA#late) " +
                             "[there](other.jqa#far) [page](other.jqa#2)\n\n" + before + "@anchor late\nlate text\n";
        EXPECT_TRUE(Compile(source, result, &error, options)) << error;
    };
    // The page field of each link on page 1, in the order the links were written.
    auto pages = [](const DocCompileResult& result) {
        ByteView view(result.document.data(), result.document.size());
        int32_t record = -1;
        PageRecords records;
        if (FindPageRecord(view, 1, &record)) ReadPageRecords(view, record, &records);
        std::vector<int32_t> out;
        for (const LinkRecord& l : records.links) out.push_back(l.page);
        return out;
    };
    std::string filler;
    for (int k = 0; k < 30; k++) filler += "line \\\n";

    DocCompileResult one, two;
    compile("", &one);
    compile(filler, &two);
    EXPECT_EQ(one.anchors, (std::map<std::string, int32_t>{{"top", 1}, {"late", 1}}));
    EXPECT_EQ(two.anchors, (std::map<std::string, int32_t>{{"top", 1}, {"late", 2}}));
    EXPECT_EQ(pages(one), (std::vector<int32_t>{1, 1, 1, 1, 2}));
    EXPECT_EQ(pages(two), (std::vector<int32_t>{1, 2, 2, 1, 2}));

    // Another document's anchor is left to the build: page 1 until SetLinkPage writes it.
    ASSERT_EQ(two.anchorLinks.size(), 1u);
    const AnchorLink& far = two.anchorLinks[0];
    EXPECT_EQ(far.document, "other.jqa");
    EXPECT_EQ(far.anchor, "far");
    EXPECT_EQ(far.line, 7);
    EXPECT_EQ(far.column, 48);
    ASSERT_EQ(far.offsets.size(), 1u);
    SetLinkPage(&two.document, far.offsets[0], 7);
    EXPECT_EQ(pages(two), (std::vector<int32_t>{1, 2, 2, 7, 2}));

    // An anchor that ends a full page lands where the next line goes; one before a picture on
    // the picture's page.
    DocCompileResult result;
    std::string error, full;
    for (int k = 0; k < 24; k++) full += "row \\\n";
    ASSERT_TRUE(Compile(std::string(kHeader) + full + "@anchor next\nmore\n@page\n@anchor pic\n@picture pic.btm 0 0\n",
                        &result, &error, options)) << error;
    EXPECT_EQ(result.anchors, (std::map<std::string, int32_t>{{"next", 2}, {"pic", 3}}));

    // A link to an anchor this document lacks is an error at the link; one at the end lands on
    // the last page, not on a page left out for showing nothing.
    EXPECT_FALSE(Compile(std::string(kHeader) + "[x](#nowhere)\n", &result, &error, options));
    EXPECT_EQ(error, Source() + ":6:1: error: no '@anchor nowhere' in this document; it has no anchors");
    ASSERT_TRUE(Compile(std::string(kHeader) + "text [end](#end)\n@page\n@anchor end\n", &result, &error, options)) << error;
    EXPECT_EQ(result.pages, 1);
    EXPECT_EQ(result.anchors, (std::map<std::string, int32_t>{{"end", 1}}));
}

// Tab stops: the pen jumps to the next stop, exactly when the fonts' spaces can make the
// distance, and the reader's own viewer draws the text there.
TEST_F(CompilerTest, TabsJumpToTheNextStop) {
    Bytes narrow = FontWidths(2);
    narrow[0] = 5;   // font 2's space: 5 pixels, the others' 6
    WriteTo("src/fonts/font2.jqs", narrow);
    Write("font2.jqs", narrow);
    DocCompileResult result;
    std::string error;
    auto xOf = [&](uint8_t code) {
        for (const PlacedChar& c : result.chars)
            if (c.code == code) return c.x;
        return -1;
    };
    ASSERT_TRUE(Compile(std::string(kHeader) + "@tabs 8 203 400 500\n@align center\na\tb \\t\tc\\\n\td\t\te\t\t\tf\n",
                        &result, &error)) << error;
    EXPECT_EQ(xOf('a'), 8);
    EXPECT_EQ(xOf('b'), 203);   // 29 spaces of 6 and 3 of 5 from 14
    EXPECT_EQ(xOf('c'), 500);   // two stops on; the line keeps left though centred
    EXPECT_EQ(xOf('d'), 203);   // a leading tab
    EXPECT_EQ(xOf('e'), 500);
    EXPECT_EQ(xOf('f'), 506 + 3 * 6);   // past the last stop each tab is one space
    for (const PlacedChar& c : result.chars) EXPECT_TRUE(c.code == ' ' || c.font == 1) << c.code;

    Write("tabs.jqa", result.document);
    CDocument viewer;
    viewer.LoadFonts(&resource);
    viewer.Open("tabs.jqa", 1, 0);
    EXPECT_TRUE(Filled(viewer.pagePicture, 203, 209, 5, InkOf(1, 'b')));
    EXPECT_TRUE(Filled(viewer.pagePicture, 500, 506, 5, InkOf(1, 'c')));
    EXPECT_TRUE(Filled(viewer.pagePicture, 203, 209, 18, InkOf(1, 'd')));
    viewer.ReleaseFonts();

    // Without stops a tab is a space, as it always was; `@tabs` alone ends the stops.
    ASSERT_TRUE(Compile(std::string(kHeader) + "a\tb\n\n@tabs 300\n@tabs\nc\td\n", &result, &error)) << error;
    EXPECT_EQ(xOf('b'), 8 + 6 + 6);
    EXPECT_EQ(xOf('d'), 8 + 6 + 6);
}

std::string Pictures(int count) {
    std::string lines;
    for (int k = 0; k < count; k++) lines += "@picture pic.btm 0 0\n";
    return lines;
}

// The first error of each source, with its line, column and words (kHeader takes lines 1 to 5).
TEST_F(CompilerTest, SourcesThatDoNotFitAreErrorsWithTheirPlace) {
    std::string links;
    for (int k = 0; k < 41; k++) links += "[x](a.jqa) ";
    const struct {
        std::string body;
        int line, column;
        const char* message;
    } cases[] = {
        {"fine\n" + std::string(120, 'W') + "\n", 7, 1, "the word 'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW...' is wider"},
        {"a b " + std::string(120, 'W') + "\n", 6, 5, "is wider than the line: 720 pixels from column 8"},
        {links + "\n", 6, 441, "more than 40 links on page 1"},
        {"@picture pic.btm 600 0\n", 6, 10, "(50 x 20) does not fit the page at 600, 0: its right edge: 600 + 50 > 640"},
        {"@picture missing.btm 0 0\n", 6, 10, "cannot read the picture"},
        {"@area 0 300 10 30 a.jqa\n", 6, 16, "@area: H is a number from 1 to 20, not '30'"},
        {"@frobnicate\n", 6, 1, "unknown directive '@frobnicate'"},
        {"text [open\nstill open\n\nnext\n", 6, 6, "unclosed '['"},
        {"price 5 \xE2\x82\xAC\n", 6, 9, "'\xE2\x82\xAC' (U+20AC) is not in code page 437"},
        {"[x](abcdefghijklm.jqa)\n", 6, 5, "'abcdefghijklm.jqa' is not a name the reader can fetch"},
        {"[x](a.jqa#0)\n", 6, 10, "a link's page is a number from 1 to 999"},
        {"text\ntitle: again\n", 7, 1, "must come before the text"},
        {"back\\slash\n", 6, 5, "unknown escape '\\s'"},
        {"caf\xE9\n", 6, 4, "byte 0xE9 is not UTF-8: save the source as UTF-8"},
        {"@anchor a\ntext\n@anchor a\n", 8, 9, "anchor 'a' is already on line 6"},
        {"@anchor a.b\n", 6, 9, "usage: @anchor NAME"},
        {"[x](#nowhere)\n", 6, 5, "a link to '#nowhere' needs the document's own name"},
        {"[x](a.jqa#no.t)\n", 6, 11, "an anchor's name is letters, digits, '-' and '_'"},
        {"@tabs 300 200\n", 6, 11, "@tabs: stop 2 is a number from 301 to 630, not '200'"},
        {"@tabs 8 631\n", 6, 9, "@tabs: stop 2 is a number from 9 to 630, not '631'"},
        {Pictures(257), 262, 1, "more than 256 pictures on page 1: the reader draws the first 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        DocCompileResult result;
        std::string error;
        EXPECT_FALSE(Compile(kHeader + c.body, &result, &error));
        EXPECT_TRUE(result.document.empty());
        std::string place = Source() + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ";
        EXPECT_EQ(error.rfind(place, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile("just text\n", &result, &error));
    EXPECT_NE(error.find(":1: error: missing 'title:'"), std::string::npos) << error;
    EXPECT_FALSE(Compile("title: " + std::string(80, 'T') + "\nfonts: fonts\ntext\n", &result, &error));
    std::string all;
    for (const DocDiagnostic& d : result.diagnostics) all += FormatDiagnostic(d) + "\n";
    EXPECT_NE(all.find(":1:75: error: the title is wider than its 410 pixels in font 1 from here: 'TTTTTT"), std::string::npos) << all;
    EXPECT_NE(all.find(":1:87: error: the title is longer than 79 bytes"), std::string::npos) << all;
}

// Link targets and picture names: what the reader can fetch, and only documents, modules or
// silence behind a link.
TEST_F(CompilerTest, LinkTargetsAndNames) {
    const struct {
        const char* body;
        int column;          // 0: compiles
        const char* message;
        int32_t page;        // of the link record, when it compiles
    } cases[] = {
        {"[x](other.jqa)", 0, "", 1},
        {"[x](OTHER.JQA#3)", 0, "", 3},
        {"[x](tune.xm)", 0, "", 0},
        {"[x](Tune.XM)", 0, "", 0},
        {"[x](silence)", 0, "", 0},
        {"[x](a_badge.btm)", 5, "'a_badge.btm' is not a link target: a link opens a document", 0},
        {"[x](Silence)", 5, "'Silence': only 'silence' in lower case stops the music", 0},
        {"[x](other.jqa#far)", 0, "", 1},   // another document's anchor: page 1 until the build
        {"@area 10 10 5 5 other.jqa#far", 0, "", 1},
        {"[x](tune.xm#2)", 12, "only a document (.jqa) has pages", 0},
        {"[x](tune.xm#far)", 12, "only a document (.jqa) has pages and anchors", 0},
        {"[x](a:b.jqa)", 5, "'a:b.jqa' is not a name the reader can fetch", 0},
        {"[x](..)", 5, "'..' is not a name the reader can fetch", 0},
        {"[x](a..b.xm)", 5, "'a..b.xm' is not a name the reader can fetch", 0},
        {"[x](sub/a.jqa)", 5, "'sub/a.jqa' is not a name the reader can fetch", 0},
        {"[x]()", 5, "a link needs a target", 0},
        {"@area 10 10 5 5 pic.btm", 17, "'pic.btm' is not a link target", 0},
        {"@picture ../pics/pic.btm 0 0", 10, "the picture '../pics/pic.btm' is not a name the reader can fetch", 0},
        {"@picture a:pic.btm 0 0", 10, "the picture 'a:pic.btm' is not a name the reader can fetch", 0},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        DocCompileResult result;
        std::string error;
        bool ok = Compile(kHeader + std::string(c.body) + "\n", &result, &error);
        if (c.column == 0) {
            ASSERT_TRUE(ok) << error;
            const std::string name = "t" + std::to_string(++made) + ".jqa";   // the resource keeps what it fetched
            Write(name, result.document);
            CDocument viewer;
            viewer.LoadFonts(&resource);
            viewer.Open(name.c_str(), 1, 0);
            EXPECT_EQ(viewer.links[0].page, c.page);
            viewer.ReleaseFonts();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind(Source() + ":6:" + std::to_string(c.column) + ": error: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A run reports every error of the file, in order, each with its place, and goes on after one.
TEST_F(CompilerTest, EveryErrorOfAFileUpToTheLimit) {
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile(std::string(kHeader) +
                             "{3 and \xE2\x82\xAC twice \xE2\x82\xAC\n"   // line 6
                             "fine text\n"                                     // 7
                             "@picture nothere.btm 0 0\n"                      // 8
                             "[x](a_badge.btm) and {9}\n",                     // 9
                         &result, &error));
    std::vector<std::string> got;
    for (const DocDiagnostic& d : result.diagnostics)
        got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + (d.severity == DocDiagnostic::ERROR ? " E" : " W"));
    EXPECT_EQ(got, (std::vector<std::string>{"6:1 E", "6:8 E", "6:16 E", "8:10 E", "9:5 E", "9:22 E"}));
    EXPECT_EQ(result.Errors(), 6);

    std::string many = kHeader;
    for (int k = 0; k < 30; k++) many += "\xE2\x82\xAC\n";
    EXPECT_FALSE(Compile(many, &result, &error));
    EXPECT_EQ(result.Errors(), DOC_MOST_ERRORS + 1);
    EXPECT_EQ(result.diagnostics.back().message, "too many errors; the rest of the file is not read");
    EXPECT_EQ(result.diagnostics.back().line, 5 + DOC_MOST_ERRORS);

    // Nor does a run go on past the limit within one line, the title's included.
    const std::string bad(30, '\xCC');
    for (const std::string& source : {"title: " + bad + "\nfonts: fonts\ntext\n", "title: T\nfonts: fonts\n" + bad + "\n"}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(Compile(source, &result, &error));
        EXPECT_EQ(result.Errors(), DOC_MOST_ERRORS + 1);
        EXPECT_EQ(result.diagnostics.back().message, "too many errors; the rest of the file is not read");
    }
}

// What each mistake says, in the author's words.
TEST_F(CompilerTest, MessagesSayWhatIsWrong) {
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {std::string(kHeader) + "a {3 b\n", ":6:3: error: unclosed '{': a font switch is {1} to {5}"},
        {std::string(kHeader) + "a { 3} b\n", ":6:3: error: '{ 3}' is not a font switch: write {3}, with no spaces"},
        {std::string(kHeader) + "a {03} b\n", ":6:3: error: '{03}' is not a font switch: write {3}"},
        {std::string(kHeader) + "a {7} b\n", ":6:3: error: '{7}': there is no font 7; the fonts are {1} to {5}"},
        {std::string(kHeader) + "a {x} b\n", ":6:3: error: '{x}' is not a font switch ({1} to {5}); write \\{"},
        {std::string(kHeader) + "page\x0C" "break\n",
         ":6:5: error: control character U+000C (form feed) cannot be written: the reader has no such character; use "
         "@page for a new page"},
        {std::string(kHeader) + "no\xC2\xA0" "break\n",
         ":6:3: error: '\xC2\xA0' (U+00A0) is byte 255 in code page 437, a code of the page text, not a character (for "
         "a space that is kept write '\\ ')"},
        {"title: T\nfonts: fonts\ncodepage: UTF-8\ntext\n",
         ":3:11: error: 'UTF-8' is not a code page of one byte per character"},
        {"title: T\nfonts: fonts\ncodepage: 852\nt\xC3\xAAte\n", ":4:2: error: '\xC3\xAA' (U+00EA) is not in code page 852"},
        {"title:\nfonts: fonts\ntext\n", ":1:7: error: the title is empty"},
        {"title: T\nfonts: nowhere\ntext\n",
         ":2: error: cannot read the font widths " + (folder_ / "src/nowhere/font1.jqs").string() +
             ": No such file or directory (the 'fonts: nowhere' line, relative to the source's folder)"},
        {"title: T\ntext\n",
         "src.txt: error: cannot read the font widths " + (folder_ / "src/font1.jqs").string() +
             ": No such file or directory (the fonts are looked for beside the source; give the folder of font1.jqs "
             "to font5.jqs with a 'fonts: DIR' line or --fonts DIR)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        DocCompileResult result;
        std::string error;
        EXPECT_FALSE(Compile(c.source, &result, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Warnings leave the document made: a picture over text, and a last page that shows nothing,
// which is left out.
TEST_F(CompilerTest, WarningsAndTheEmptyLastPage) {
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) + "Some words here\n@picture pic.btm 20 0\n@page\n", &result, &error)) << error;
    EXPECT_EQ(result.pages, 1);
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(FormatDiagnostic(result.diagnostics[0]),
              Source() + ":8: warning: this @page begins page 2, which shows nothing; the empty last page is left out "
                         "[empty-page]");
    EXPECT_EQ(FormatDiagnostic(result.diagnostics[1]),
              Source() + ":7:10: warning: the picture pic.btm (50 x 20 at 20, 0) covers text of line 6 (page 1, from "
                         "column 20, row 5): pictures are drawn over the text [covers-text]");
    Write("w.jqa", result.document);
    CDocument viewer;
    viewer.LoadFonts(&resource);
    viewer.Open("w.jqa", 1, 0);
    EXPECT_EQ(viewer.PageCount(), 1);
    viewer.ReleaseFonts();

    // A picture beside the text, and a page break between two pages of text: no warning.
    ASSERT_TRUE(Compile(std::string(kHeader) + "Words\n@picture pic.btm 300 100\n@page\nmore\n", &result, &error)) << error;
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(result.pages, 2);
}

// The code page: the document carries a mark of it, and fonts marked for another are refused.
TEST_F(CompilerTest, CodePageMarksOfDocumentAndFonts) {
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) + "text\n", &result, &error)) << error;
    const std::string mark = "codepage 437\n";
    ASSERT_GT(result.document.size(), mark.size());
    EXPECT_EQ(std::string(result.document.end() - mark.size(), result.document.end()), mark);
    EXPECT_EQ(result.codepage, "437");

    fs::create_directories(folder_ / "src/marked");
    for (int f = 1; f <= 5; f++) {
        Bytes widths = FontWidths(f);
        for (char c : mark) widths.push_back(static_cast<uint8_t>(c));
        WriteTo("src/marked/font" + std::to_string(f) + ".jqs", widths);
    }
    ASSERT_TRUE(Compile("title: T\nfonts: marked\ntext\n", &result, &error)) << error;
    EXPECT_FALSE(Compile("title: T\nfonts: marked\ncodepage: 852\ntext \xC4\x9B\n", &result, &error));
    EXPECT_NE(error.find(":3:11: error: " + (folder_ / "src/marked/font1.jqs").string() +
                         " was made for code page 437, but the document is in 852"),
              std::string::npos)
        << error;
    EXPECT_EQ(result.Errors(), 1);
    DocCompileOptions option;
    option.codepage = "CP437";   // another name of the fonts' code page
    ASSERT_TRUE(Compile("title: T\nfonts: marked\ncodepage: 852\ntext\n", &result, &error, option)) << error;
}

// The usual stand-ins for letters a code page lacks: one letter, two, a sign, a kept space, none.
TEST(StandIns, TheUsualReplacements) {
    const struct {
        char32_t c;
        const char* standIn;
    } cases[] = {
        {U'\u2013', "-"}, {U'\u2014', "-"}, {U'\u201E', "\""}, {U'\u201C', "\""}, {U'\u00BB', "\""}, {U'\u2019', "'"},
        {U'\u00E0', "a"}, {U'\u016F', "u"}, {U'\u0158', "R"}, {U'\u0153', "oe"},  {U'\u00C6', "AE"},  {U'\u0219', "s"},
        {U'\u2026', "..."}, {U'\u00B7', "."}, {U'\u20AC', "EUR"}, {U'\u00A0', " "}, {U'\u0416', ""},  {U'\u00F7', ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StandIn(c.c), c.standIn) << DescribeChar(c.c);
}

// Without --transliterate a letter the code page lacks is an error that names its stand-in (when
// it has one); with it, the stand-in is written, with a warning at its place, in the title too.
TEST_F(CompilerTest, LettersTheCodePageLacks) {
    const std::string source = "title: Caf\xC5\x93\nfonts: fonts\n\nna\xC3\xAFve \xC5\x93uvre \xD0\x96\n";
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile(source, &result, &error));
    std::vector<std::string> said;
    for (const DocDiagnostic& d : result.diagnostics) said.push_back(FormatDiagnostic(d));
    EXPECT_EQ(said, (std::vector<std::string>{
                        Source() + ":1:11: error: '\xC5\x93' (U+0153) is not in code page 437: write 'oe' for it, or "
                                   "let --transliterate do so",
                        Source() + ":4:7: error: '\xC5\x93' (U+0153) is not in code page 437: write 'oe' for it, or "
                                   "let --transliterate do so",
                        Source() + ":4:13: error: '\xD0\x96' (U+0416) is not in code page 437",
                    }));
    DocCompileOptions options;
    options.transliterate = true;
    EXPECT_FALSE(Compile(source, &result, &error, options));
    EXPECT_EQ(error, Source() + ":4:13: error: '\xD0\x96' (U+0416) is not in code page 437");
    ASSERT_TRUE(Compile(source.substr(0, source.size() - 3) + "\n", &result, &error, options)) << error;
    said.clear();
    for (const DocDiagnostic& d : result.diagnostics) said.push_back(FormatDiagnostic(d));
    EXPECT_EQ(said, (std::vector<std::string>{
                        Source() + ":1:11: warning: '\xC5\x93' (U+0153) is not in code page 437: written as 'oe' "
                                   "[transliterated]",
                        Source() + ":4:7: warning: '\xC5\x93' (U+0153) is not in code page 437: written as 'oe' "
                                   "[transliterated]",
                    }));
    const std::string bytes(result.document.begin(), result.document.end());
    EXPECT_NE(bytes.find("Cafoe"), std::string::npos);
    EXPECT_NE(bytes.find("na\x8Bve oeuvre"), std::string::npos);   // 'ï' is in 437
}

// Per page, the source line of each picture and link record, for messages that name the source.
TEST_F(CompilerTest, SourceLinesOfPicturesAndLinks) {
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) +
                            "[a](x.jqa) and\n"              // 6
                            "[b](y.jqa)\n"                  // 7
                            "@picture pic.btm 300 200\n"    // 8
                            "@page\n"                       // 9
                            "@area 1 1 5 5 silence\n"       // 10
                            "@picture pic.btm 300 200\n",   // 11
                        &result, &error))
        << error;
    EXPECT_EQ(result.pictureLines, (std::vector<std::vector<int>>{{8}, {11}}));
    EXPECT_EQ(result.linkLines, (std::vector<std::vector<int>>{{6, 7}, {10}}));
}

// A space or a tab in a font whose width file holds no width for it is an error where it is
// written, told once per font, not a read past the widths; a width file that is no regular file
// cannot be read at all (column 0: the line as a whole).
TEST_F(CompilerTest, ASpaceNeedsItsFontsWidth) {
    auto empty = [&] { WriteTo("src/fonts/font2.jqs", {}); };
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string body;
        int line, column;
        std::string message;
    } cases[] = {
        {"empty width file, a space after a switch", empty, "one{2} two three\n", 6, 7,
         "a space in font 2, whose width file holds no widths"},
        {"empty width file, a line joined", empty, "one{2}\ntwo\n", 7, 1,
         "a space in font 2, whose width file holds no widths"},
        {"empty width file, a tab", empty, "@tabs 104\none{2}\tb\n", 7, 7,
         "a space in font 2, whose width file holds no widths"},
        {"a folder as the width file",
         [&] {
             fs::remove(folder_ / "src/fonts/font2.jqs");
             fs::create_directory(folder_ / "src/fonts/font2.jqs");
         },
         "one two\n", 3, 0, "fonts/font2.jqs: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_ / "src/fonts/font2.jqs");
        c.damage();
        DocCompileResult result;
        std::string error;
        EXPECT_FALSE(Compile(kHeader + c.body, &result, &error));
        std::string prefix = Source() + ":" + std::to_string(c.line) +
                             (c.column ? ":" + std::to_string(c.column) : std::string()) + ": error: ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        int told = 0;
        for (const DocDiagnostic& d : result.diagnostics) told += d.message.find("a space in font") != std::string::npos;
        EXPECT_LE(told, 1);
    }

    // Tabs in another font never take their spaces from the font without widths.
    fs::remove_all(folder_ / "src/fonts/font2.jqs");
    empty();
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) + "@tabs 104\na\tb c\n", &result, &error)) << error;
    for (const PlacedChar& c : result.chars) {
        EXPECT_NE(c.font, 2);
        if (c.code == 'b') {
            EXPECT_EQ(c.x, 104);
        }
    }
}

// Characters of width 0 all stand at one place, so a line of them never fills: the page's text
// is bounded by the bytes the tools read of a page instead.
TEST_F(CompilerTest, APageOfTextWithinWhatTheToolsRead) {
    WriteTo("src/fonts/font3.jqs", Bytes(256, 0));
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile(std::string(kHeader) + "{3}" + std::string(70000, 'a') + "\n", &result, &error));
    EXPECT_EQ(error, Source() + ":6:4: error: the text of page 1 passes 65536 bytes from this line");
    EXPECT_TRUE(Compile(std::string(kHeader) + "{3}" + std::string(60000, 'a') + "\n", &result, &error)) << error;
}

int Shell(const std::string& command, std::string* err) {
    std::string line = command + " >out.txt 2>err.txt";
    int status = std::system(line.c_str());
    std::ifstream in("err.txt");
    std::stringstream s;
    s << in.rdbuf();
    *err = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CompilerTest, JqtoolCompilesDumpsAndRenders) {
    WriteTo("src/page.txt", Bytes(kHeader, kHeader + sizeof kHeader - 1));
    {
        std::ofstream out(folder_ / "src/page.txt", std::ios::app);
        out << "{2}Hi [there](page.jqa#1)\n@picture pic.btm 100 100\n";
    }
    std::string err;
    const std::string tool = JQTOOL;
    ASSERT_EQ(Shell(tool + " doc src/page.txt data/page.jqa", &err), 0) << err;
    ASSERT_EQ(Shell(tool + " dump data/page.jqa", &err), 0) << err;
    std::ifstream dump("out.txt");
    std::stringstream listing;
    listing << dump.rdbuf();
    EXPECT_NE(listing.str().find("{2}Hi there"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("picture pic.btm"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("-> page.jqa page 1"), std::string::npos) << listing.str();

    ASSERT_EQ(Shell(tool + " render data page.jqa 1 page.png", &err), 0) << err;
    PngImage image;
    std::string message;
    ASSERT_TRUE(ReadPng("page.png", &image, &message)) << message;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 320);
    auto at = [&](int x, int y) { return &image.pixels[(size_t(y) * 640 + x) * 4]; };
    uint8_t rgb[3];
    WidenRgb565(InkOf(2, 'H'), rgb);
    EXPECT_EQ(std::vector<uint8_t>(at(8, 5), at(8, 5) + 4), (std::vector<uint8_t>{rgb[0], rgb[1], rgb[2], 255}));
    EXPECT_EQ(at(0, 0)[3], 0);    // pixel 0: transparent
    WidenRgb565(kPicture, rgb);
    EXPECT_EQ(at(100, 100)[0], rgb[0]);

    // Errors: one line with the source line, status 1; a page a renderer cannot find is said so.
    WriteTo("src/bad.txt", Bytes(kHeader, kHeader + sizeof kHeader - 1));
    {
        std::ofstream out(folder_ / "src/bad.txt", std::ios::app);
        out << "ok\n@picture pic.btm 0 310\n";
    }
    EXPECT_EQ(Shell(tool + " doc src/bad.txt bad.jqa", &err), 1);
    EXPECT_EQ(err.rfind("src/bad.txt:7:10: error: ", 0), 0u) << err;
    EXPECT_NE(err.find("jqtool doc: src/bad.txt: 1 error; bad.jqa not written\n"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("bad.jqa"));
    // Its own anchors are known to doc, another document's only to a build of the issue.
    WriteTo("src/anchors.txt", Bytes(kHeader, kHeader + sizeof kHeader - 1));
    {
        std::ofstream out(folder_ / "src/anchors.txt", std::ios::app);
        out << "@anchor here\n[back](#here) [on](anchors.jqa#here)\n";
    }
    EXPECT_EQ(Shell(tool + " doc src/anchors.txt anchors.jqa", &err), 0) << err;
    {
        std::ofstream out(folder_ / "src/anchors.txt", std::ios::app);
        out << "[away](other.jqa#there)\n";
    }
    EXPECT_EQ(Shell(tool + " doc src/anchors.txt src/anchors.jqa", &err), 1);
    EXPECT_EQ(err.rfind("src/anchors.txt:8:1: error: the link to other.jqa#there: another document's anchors are known "
                        "only to jqtool build\n",
                        0),
              0u)
        << err;
    EXPECT_FALSE(fs::exists("src/anchors.jqa"));
    EXPECT_EQ(Shell(tool + " render data nothere.jqa 1 x.png", &err), 1);
    EXPECT_NE(err.find("nothere.jqa"), std::string::npos) << err;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// dump validates as the viewer opens a document, and shows the text in the issue's code page;
// render warns when the document was written for another code page than the issue's.
TEST_F(CompilerTest, DumpAndRenderKnowTheCodePage) {
    const std::string tool = JQTOOL;
    std::string err;
    const struct {
        Bytes bytes;
        const char* why;
    } refused[] = {
        {Bytes{'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':', ' '}, "17 bytes, shorter than a document's 88-byte header"},
        {[] {
             Bytes xm(400, 'x');
             const std::string head = "Extended Module: noise";
             std::copy(head.begin(), head.end(), xm.begin());
             return xm;
         }(),
         "page count 1684366446 is outside 1 to 999"},
        {BuildDocument("T", 2, {{5, Text("x"), {}, {}}}), "its page table holds no page 1 whose record lies inside it"},
    };
    for (const auto& c : refused) {
        WriteTo("not.jqa", c.bytes);
        EXPECT_EQ(Shell(tool + " dump not.jqa", &err), 1);
        EXPECT_EQ(err, "jqtool dump: not.jqa: not a document: " + std::string(c.why) + "\n");
        EXPECT_EQ(Slurp("out.txt"), "");
    }
    // A document an issue holds has the bound of a document file.
    {
        std::ofstream big(folder_ / "data/big.jqa", std::ios::binary);
    }
    fs::resize_file(folder_ / "data/big.jqa", (128u << 20) + 1);
    EXPECT_EQ(Shell(tool + " dump data big.jqa", &err), 1);
    EXPECT_EQ(err, "jqtool dump: data: big.jqa: 134217729 bytes, more than the 134217728 bytes a document may have\n");
    fs::remove(folder_ / "data/big.jqa");

    // "ě" in code page 852: the source names it; the fonts in data/ carry no mark.
    const std::string source = std::string(kHeader) + "codepage: 852\nM\xC4\x9Bsto\n";
    WriteTo("src/cz.txt", Bytes(source.begin(), source.end()));
    ASSERT_EQ(Shell(tool + " doc src/cz.txt data/cz.jqa", &err), 0) << err;
    ASSERT_EQ(Shell(tool + " dump data/cz.jqa", &err), 0) << err;
    EXPECT_NE(Slurp("out.txt").find("{1}M\xC4\x9Bsto"), std::string::npos) << Slurp("out.txt");   // by its mark
    ASSERT_EQ(Shell(tool + " dump data/cz.jqa --codepage 437", &err), 0) << err;
    EXPECT_NE(Slurp("out.txt").find("{1}M\xE2\x95\xAAsto"), std::string::npos) << Slurp("out.txt");
    ASSERT_EQ(Shell(tool + " dump data cz.jqa", &err), 0) << err;   // no codepage.txt: the mark still
    EXPECT_NE(Slurp("out.txt").find("{1}M\xC4\x9Bsto"), std::string::npos) << Slurp("out.txt");

    // The issue names 437: render draws the page all the same, and says the letters differ; fonts
    // marked for another code page than the document's are said too.
    ASSERT_EQ(Shell(tool + " render data cz.jqa 1 cz.png", &err), 0) << err;
    EXPECT_EQ(err, "");
    Bytes marked = FontWidths(3);
    for (char c : std::string("codepage 437\n")) marked.push_back(uint8_t(c));
    Write("font3.jqs", marked);
    ASSERT_EQ(Shell(tool + " render data cz.jqa 1 cz.png", &err), 0) << err;
    EXPECT_EQ(err, "jqtool render: warning: font3.jqs is made for code page 437, cz.jqa is written in 852: letters "
                   "outside ASCII show as others\n");
    Write("font3.jqs", FontWidths(3));
    WriteTo("data/codepage.txt", Bytes{'4', '3', '7', '\n'});
    ASSERT_EQ(Shell(tool + " render data cz.jqa 1 cz.png", &err), 0) << err;
    EXPECT_EQ(err, "jqtool render: warning: cz.jqa is written in code page 852, the issue's is 437: letters outside "
                   "ASCII show as others\n");
    ASSERT_EQ(Shell(tool + " dump data cz.jqa", &err), 0) << err;   // codepage.txt before the mark
    EXPECT_NE(Slurp("out.txt").find("characters above 127: code page 437 (codepage.txt)"), std::string::npos)
        << Slurp("out.txt");
}

// render shows the machine SOURCE alone: a document that lies in data/ beside the archive and
// in the current folder is not one the archive holds.
TEST_F(CompilerTest, RenderSeesItsSourceAlone) {
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) + "text\n", &result, &error)) << error;
    Write("beside.jqa", result.document);
    const std::string tool = JQTOOL;
    std::string fonts, err;
    for (int f = 1; f <= 5; f++)
        for (const char* ext : {".jqf", ".jqs"}) fonts += " data/font" + std::to_string(f) + ext;
    ASSERT_EQ(Shell(tool + " pack fonts.dat" + fonts, &err), 0) << err;
    ASSERT_EQ(Shell(tool + " render data beside.jqa 1 page.png", &err), 0) << err;
    EXPECT_EQ(Shell(tool + " render fonts.dat beside.jqa 1 page.png", &err), 1);
    EXPECT_EQ(err, "jqtool render: fonts.dat does not hold beside.jqa\n");
}

}  // namespace
