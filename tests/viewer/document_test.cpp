// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument on loose files: fonts, text codes, pictures, counters, links, history, damaged input.
#include "viewer/document.h"

#include <climits>
#include <functional>
#include <memory>

#include "tests/support/doc_fixture.h"

using namespace doctest;

namespace {

// One glyph placement as the viewer should make it: the whole cell at (x, y), later ones on top.
struct Cell {
    // Fonts are numbered from 1 here, while the document's fonts array starts at 0.
    int x, y, font;
    // The raw character byte; its glyph cell is (c - 32) & 255, so byte 10 uses cell 234.
    uint8_t c;
};

// The picture a run of whole-cell copies gives with the fixture fonts.
std::vector<uint16_t> Expected(int w, int h, const std::vector<Cell>& cells) {
    // Starts from a page of zeros. Cells are clipped at the right and bottom edges only, so x and
    // y must not be negative. Order matters: cells are wider than the usual advance, and a later
    // one overwrites the right columns of the one before it.
    std::vector<uint16_t> out(size_t(w) * h, 0);
    for (const Cell& cell : cells)
        for (int r = cell.y; r < cell.y + GLYPH_HEIGHT && r < h; r++)
            for (int k = cell.x; k < cell.x + GLYPH_WIDTH && k < w; k++)
                out[size_t(r) * w + k] = ((cell.c - 32) & 255) == 0 ? 0 : InkOf(cell.font, cell.c);
    return out;
}

// Cells of a string drawn from (x, y) with fixture widths.
std::vector<Cell> Cells(int x, int y, int font, const std::string& s) {
    // Lays out a single line and knows no control codes: a 13 or 255 in the string becomes an
    // ordinary cell.
    std::vector<Cell> out;
    // Unsigned, so that bytes above 127 keep their value instead of turning negative.
    for (unsigned char c : s) {
        out.push_back(Cell{x, y, font, c});
        // H in font 1 is the one character with its own width, which shows that the viewer reads
        // the width table: "Hi" from x 8 puts the i at 15, not 14.
        x += (font == 1 && c == 'H') ? 7 : kWidth;
    }
    return out;
}

// Returns a copy, so a result taken before a call can be compared with the picture after it.
std::vector<uint16_t> Pixels(const Picture* p) {
    return std::vector<uint16_t>(PicturePixels(p), PicturePixels(p) + size_t(p->width) * p->height);
}

// Tests the table from index from onwards; pass the number of links a page should have to check
// that the rest is empty. A name counts as empty when its first byte is 0.
bool LinksEmpty(const CDocument& d, int from = 0) {
    for (int k = from; k < DOC_LINKS; k++) {
        const Link& l = d.links[k];
        if (l.x1 || l.y1 || l.x2 || l.y2 || l.page || l.name[0]) return false;
    }
    return true;
}

// Gives each test a document with its fonts loaded. The font files are written before LoadFonts
// reads them through the fixture's resource, and the document is destroyed before the fixture
// takes that resource down.
class DocumentTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        WriteFonts();
        document = std::make_unique<CDocument>();
        document->LoadFonts(&resource);
    }
    void TearDown() override {
        document.reset();
        DocFixture::TearDown();
    }
    std::unique_ptr<CDocument> document;
};

// Uses its own object without LoadFonts, so the pictures must exist and be blank before any font
// or file is known. The title is null here, whereas opening an empty file gives an empty string.
TEST_F(DocumentTest, ConstructionLeavesNoDocumentAndBlankPictures) {
    CDocument fresh;
    EXPECT_EQ(fresh.CurrentPage(), 0);
    EXPECT_EQ(fresh.PageCount(), 0);
    EXPECT_EQ(fresh.Title(), nullptr);
    EXPECT_STREQ(fresh.documentName, "");
    EXPECT_EQ(fresh.historyCount, 0);
    ASSERT_NE(fresh.pagePicture, nullptr);
    EXPECT_EQ(fresh.pagePicture->width, 640);
    EXPECT_EQ(fresh.pagePicture->height, 320);
    EXPECT_EQ(fresh.titlePicture->width, 410);
    EXPECT_EQ(fresh.titlePicture->height, 14);
    EXPECT_EQ(fresh.counterPicture->width, 50);
    EXPECT_EQ(fresh.counterPicture->height, 14);
    EXPECT_TRUE(AllZero(fresh.pagePicture) && AllZero(fresh.titlePicture) && AllZero(fresh.counterPicture));
}

// Spells out the file layout by hand: page count at 4, an 80-byte title field at 8, then a table
// entry with page number and record offset at 88. The page record at 96 holds the text offset,
// followed by the picture list and the link list, each ended by -1. The text lies at 108 and ends
// with 255.
TEST_F(DocumentTest, SmallestDocumentShowsTitleCounterAndEmptyPage) {
    Bytes tiny(109, 0);
    auto put = [&](size_t at, int32_t v) { std::memcpy(&tiny[at], &v, 4); };
    put(4, 1);
    std::memcpy(&tiny[8], "Tiny", 4);
    put(88, 1);
    put(92, 96);
    put(96, 108);
    put(100, -1);
    put(104, -1);
    tiny[108] = 255;
    // Ties BuildDocument to the hand-made bytes, since the later tests rely on it for their files
    // and patch them at these offsets.
    ASSERT_EQ(BuildDocument("Tiny", 1, {{1, {255}, {}, {}}}), tiny);   // the builder makes the same bytes
    Write("tiny.jqa", tiny);

    document->Open("tiny.jqa", 1, 0);
    EXPECT_STREQ(document->Title(), "Tiny");
    EXPECT_EQ(document->PageCount(), 1);
    EXPECT_EQ(document->CurrentPage(), 1);
    EXPECT_EQ(Pixels(document->titlePicture), Expected(410, 14, Cells(0, 0, 1, "Tiny")));
    EXPECT_EQ(Pixels(document->counterPicture), Expected(50, 14, Cells(0, 0, 1, "1/1")));
    EXPECT_TRUE(AllZero(document->pagePicture));
    EXPECT_TRUE(LinksEmpty(*document));
    // The document keeps its file in use for as long as it is open.
    EXPECT_EQ(UseCount("tiny.jqa"), 1);
}

// Codes 2, 3, 4, 6 and 7 select fonts 1 to 5. Text starts at (8, 5), and 13 returns to x 8 and
// goes down 13 rows, to y 18. In the code 9 case the bytes 13 255 13 255 neither break the line
// nor end the text, so B follows A at x 14.
TEST_F(DocumentTest, TextCodesPlaceCellsAndFontStaysCurrent) {
    struct Case {
        const char* what;
        Bytes text;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"two fonts and a line break", {2, 'H', 'i', 13, 3, 'x', 255}, {{8, 5, 1, 'H'}, {15, 5, 1, 'i'}, {8, 18, 2, 'x'}}},
        {"code 9 swallows 13 and 255", {2, 'A', 9, 13, 255, 13, 255, 'B', 255}, {{8, 5, 1, 'A'}, {14, 5, 1, 'B'}}},
        {"byte 10 is a character", {2, 13, 10, 255}, {{8, 18, 1, 10}}},
        {"code 5 changes nothing", {2, 'A', 5, 'B', 255}, {{8, 5, 1, 'A'}, {14, 5, 1, 'B'}}},
        {"a narrow cell is overwritten by the next", {6, 'A', 'B', 'C', 255}, Cells(8, 5, 4, "ABC")},
        {"a space copies its blank cell", {2, 'A', 'B', 13, 'A', ' ', 255}, {{8, 5, 1, 'A'}, {14, 5, 1, 'B'}, {8, 18, 1, 'A'}, {14, 18, 1, ' '}}},
        {"fonts 3 and 5", {4, 'a', 7, 'b', 255}, {{8, 5, 3, 'a'}, {14, 5, 5, 'b'}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "t" + std::to_string(n++) + ".jqa";
        Write(name, BuildDocument("T", 1, {{1, c.text, {}, {}}}));
        document->Open(name.c_str(), 1, 0);
        // Compares the full page, so a stray pixel outside the listed cells fails too, as does
        // anything left from the case before.
        EXPECT_EQ(Pixels(document->pagePicture), Expected(640, 320, c.cells)) << c.what;
    }
    // A page that ends in font 2; a page of another document that selects no font keeps it.
    Write("h.jqa", BuildDocument("T", 1, {{1, {'H', 3, 'x', 255}, {}, {}}}));
    document->Open("h.jqa", 1, 0);
    // Index 1 is font 2, the font that code 3 selected.
    EXPECT_EQ(document->currentFont.glyphs, document->fonts[1].glyphs);
    Write("plain.jqa", BuildDocument("T", 1, {{1, Text("y"), {}, {}}}));
    document->Open("plain.jqa", 1, 0);
    EXPECT_EQ(Pixels(document->pagePicture), Expected(640, 320, Cells(8, 5, 2, "y")));

    CDocument fresh;   // after LoadFonts, font 1
    fresh.LoadFonts(&resource);
    fresh.Open("plain.jqa", 1, 0);
    EXPECT_EQ(Pixels(fresh.pagePicture), Expected(640, 320, Cells(8, 5, 1, "y")));
    fresh.ReleaseFonts();
}

// The target begins as all FFFFh, a value that neither a blank cell nor the clearing of a picture
// would leave, so untouched pixels can be told from black ones.
TEST_F(DocumentTest, DrawStringCopiesWholeCellsWithoutClearing) {
    Picture* target = PictureAlloc(60, 14);
    std::vector<uint16_t> expected(60 * 14, 0xFFFF);
    std::fill(PicturePixels(target), PicturePixels(target) + 60 * 14, 0xFFFF);
    document->DrawString(target, document->fonts[0], "");
    EXPECT_EQ(Pixels(target), expected);

    // "AB " then bytes 127 and 255, which are characters here: cells 95 and 223.
    document->DrawString(target, document->fonts[0], "AB \x7F\xFF");
    // Cells start at x 0, 6, 12, 18 and 24 and are 10 columns wide. The expected picture is filled
    // in the same left-to-right order, so each cell covers the last four columns of the one
    // before.
    for (const Cell& c : Cells(0, 0, 1, "AB \x7F\xFF"))
        for (int r = 0; r < 13; r++)
            for (int k = c.x; k < c.x + 10; k++) expected[r * 60 + k] = c.c == ' ' ? 0 : InkOf(1, c.c);
    EXPECT_EQ(Pixels(target), expected);
    EXPECT_EQ(Pixel(target, 11, 0), InkOf(1, 'B'));
    EXPECT_EQ(Pixel(target, 12, 0), 0);                 // the space's blank cell over B's right columns
    EXPECT_EQ(Pixel(target, 24, 12), InkOf(1, 0xFF));   // the last cell is whole
    EXPECT_EQ(Pixel(target, 24, 13), 0xFFFF);           // row 13 untouched
    PictureFree(target);
}

// The picture is a 4 x 2 checkerboard whose zeros show the difference: unkeyed they are copied as
// black, keyed they leave the ink of the A visible. A picture's y is a screen row, with page row 0
// at y 35, so y 40 is page row 5.
TEST_F(DocumentTest, PicturesKeyedAndUnkeyedOverText) {
    const uint16_t P = 0x1234, Q = 0x4321;
    Write("chk.btm", BuildPicture(4, 2, {0, P, 0, P, P, 0, P, 0}));
    Write("dot.btm", BuildPicture(1, 1, {Q}));
    for (int keyed : {0, 1}) {
        std::string name = keyed ? "k.jqa" : "u.jqa";
        // The picture's top row on page row 5 (y 40), over the A at columns 8 to 13.
        Write(name, BuildDocument("T", 1, {{1, {2, 'A', 255}, {{"chk.btm", 8, 40, keyed}, {"dot.btm", 100, 35, 0}, {"dot.btm", 9, 40, 0}}, {}}}));
        document->Open(name.c_str(), 1, 0);
        // What the picture's zero pixels should show: the letter when keyed, black when not.
        const uint16_t a = InkOf(1, 'A'), under = keyed ? a : 0;
        const Picture* page = document->pagePicture;
        EXPECT_EQ(Pixel(page, 8, 5), under) << keyed;
        EXPECT_EQ(Pixel(page, 9, 5), Q) << "a later picture covers an earlier one";
        EXPECT_EQ(Pixel(page, 10, 5), under) << keyed;
        EXPECT_EQ(Pixel(page, 11, 5), P);
        EXPECT_EQ(Pixel(page, 8, 6), P);
        EXPECT_EQ(Pixel(page, 9, 6), under) << keyed;
        EXPECT_EQ(Pixel(page, 12, 5), a);        // beside the picture, text as it was
        EXPECT_EQ(Pixel(page, 100, 0), Q);       // y 35 is page row 0
        // Pictures are used only while the page is drawn, unlike the document, which stays in use.
        EXPECT_EQ(UseCount("chk.btm"), 0);       // fetched and given back
        EXPECT_EQ(UseCount("dot.btm"), 0);
    }
}

// The second title is shorter on purpose. "Seven" reaches column 33 and "Many" only column 27, so
// the end of the old n would remain if the title picture were not cleared first.
TEST_F(DocumentTest, CountersAndTitleAreRedrawn) {
    Write("seven.jqa", BuildDocument("Seven", 7, {{7, Text(""), {}, {}}}));
    document->Open("seven.jqa", 7, 0);
    EXPECT_EQ(Pixels(document->counterPicture), Expected(50, 14, Cells(0, 0, 1, "7/7")));
    Write("many.jqa", BuildDocument("Many", 120, {{1, Text(""), {}, {}}}));
    document->Open("many.jqa", 1, 0);
    EXPECT_EQ(Pixels(document->counterPicture), Expected(50, 14, Cells(0, 0, 1, "1/120")));
    EXPECT_EQ(Pixels(document->titlePicture), Expected(410, 14, Cells(0, 0, 1, "Many")));
    EXPECT_EQ(UseCount("seven.jqa"), 0);   // the old document was given back
    EXPECT_EQ(UseCount("many.jqa"), 1);
}

// Rows in the file gain 25 on their way into the table, so 40 becomes 65 and 53 becomes 78;
// columns stay as they are. The second name is built with an explicit length because a plain C
// string would stop at its NUL and lose the bytes behind it.
TEST_F(DocumentTest, LinkTableConvertsRowsAndEmptiesTheRest) {
    Write("l.jqa", BuildDocument("T", 1, {{1, Text(""), {}, {{100, 40, 200, 53, 2, "other.jqa"}, {0, 0, 5, 5, 0, std::string("music1.xm\0junk", 14)}}}}));
    document->Open("l.jqa", 1, 0);
    const Link& first = document->links[0];
    EXPECT_EQ(first.x1, 100);
    EXPECT_EQ(first.y1, 65);   // strictly inside: screen rows 66 to 77, page rows 1 to 12
    EXPECT_EQ(first.x2, 200);
    EXPECT_EQ(first.y2, 78);
    EXPECT_EQ(first.page, 2);
    EXPECT_STREQ(first.name, "other.jqa");
    EXPECT_EQ(document->links[1].page, 0);
    EXPECT_STREQ(document->links[1].name, "music1.xm");
    // The name is copied up to its NUL: what the field holds behind it stays out of the table.
    EXPECT_EQ(std::memcmp(document->links[1].name, "music1.xm\0\0\0\0", 13), 0);
    EXPECT_TRUE(LinksEmpty(*document, 2));

    // Opened after a page with two links, so their entries must be cleared and not merely left
    // unused.
    Write("none.jqa", BuildDocument("T", 1, {{1, Text(""), {}, {}}}));
    document->Open("none.jqa", 1, 0);
    EXPECT_TRUE(LinksEmpty(*document));
}

// Snapshots of the page around the calls at both ends show that a refused turn leaves the picture
// alone as well as the page number.
TEST_F(DocumentTest, PageTurningStaysInTheDocumentAndStopsAtItsEnds) {
    Write("three.jqa", BuildDocument("Three", 3, {{1, Text("a"), {}, {}}, {2, Text("b"), {}, {}}, {3, Text("c"), {}, {}}}));
    document->Open("three.jqa", 1, 0);
    auto before = Pixels(document->pagePicture);
    document->PreviousPage();   // page 1: nothing
    EXPECT_EQ(document->CurrentPage(), 1);
    EXPECT_EQ(Pixels(document->pagePicture), before);
    document->NextPage();
    document->NextPage();
    EXPECT_EQ(document->CurrentPage(), 3);
    EXPECT_EQ(Pixels(document->pagePicture), Expected(640, 320, Cells(8, 5, 1, "c")));
    EXPECT_EQ(Pixels(document->counterPicture), Expected(50, 14, Cells(0, 0, 1, "3/3")));
    EXPECT_EQ(Pixels(document->titlePicture), Expected(410, 14, Cells(0, 0, 1, "Three")));
    before = Pixels(document->pagePicture);
    document->NextPage();       // last page: nothing
    EXPECT_EQ(document->CurrentPage(), 3);
    EXPECT_EQ(Pixels(document->pagePicture), before);
    document->PreviousPage();
    EXPECT_EQ(document->CurrentPage(), 2);
    // Turning pages works on the file already held, so its use count neither grows nor drops.
    EXPECT_EQ(UseCount("three.jqa"), 1);   // never fetched again
    EXPECT_EQ(document->historyCount, 0);   // turning pushes nothing
}

TEST_F(DocumentTest, HistoryKeepsTheLastHundredAndWalksBackNewestFirst) {
    std::vector<PageSpec> pages;
    // Gives neighbouring pages different letters: page 2 shows C, and page 26 starts again at A.
    for (int p = 1; p <= 120; p++) pages.push_back({p, Text(std::string(1, char('A' + p % 26))), {}, {}});
    Write("long.jqa", BuildDocument("Long", 120, pages));

    char name[13];
    // Starts at -1, so the 0 below shows that PopHistory writes its results even when it returns
    // false.
    int32_t page = -1;
    EXPECT_FALSE(document->PopHistory(name, &page));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(page, 0);

    document->Open("long.jqa", 1, 0);
    auto before = Pixels(document->pagePicture);
    document->Back();   // empty history: nothing
    EXPECT_EQ(document->CurrentPage(), 1);
    EXPECT_EQ(Pixels(document->pagePicture), before);

    // 101 opens push 101 entries, one more than the history holds, so the oldest, page 1, is
    // dropped.
    for (int p = 2; p <= 102; p++) document->Open("long.jqa", p, 1);   // leaves pages 1 to 101
    EXPECT_EQ(document->historyCount, 100);
    // 100 steps back use up the 100 entries, from page 101 down to page 2. Back must not push the
    // page it leaves, or the count would not come down to 0.
    for (int p = 101; p >= 2; p--) {
        document->Back();
        ASSERT_EQ(document->CurrentPage(), p);
    }
    EXPECT_EQ(Pixels(document->pagePicture), Expected(640, 320, Cells(8, 5, 1, std::string(1, char('A' + 2)))));
    EXPECT_EQ(document->historyCount, 0);
    // Both ends of the list must be cleared when the last entry goes, or the next push would link
    // to an entry that is gone.
    EXPECT_EQ(document->historyNewest, nullptr);
    EXPECT_EQ(document->historyOldest, nullptr);
    document->Back();   // the first page left was dropped: nothing
    EXPECT_EQ(document->CurrentPage(), 2);
}

// The history grows to a.jqa page 1 and then a.jqa page 2. The first Back returns to page 2 and
// the second to page 1. The page turns in between add nothing, so only opens with the flag decide
// where Back leads.
TEST_F(DocumentTest, OpenWithFlagPushesThePageLeftAndBackReturnsThere) {
    Write("a.jqa", BuildDocument("A", 2, {{1, Text("a"), {}, {}}, {2, Text("b"), {}, {}}}));
    Write("b.jqa", BuildDocument("B", 1, {{1, Text("c"), {}, {}}}));
    document->Open("a.jqa", 1, 0);
    document->Open("a.jqa", 1, 1);   // the page shown itself
    EXPECT_EQ(document->historyCount, 1);
    EXPECT_STREQ(document->historyNewest->name, "a.jqa");
    EXPECT_EQ(document->historyNewest->page, 1);
    // Opening the document already shown does not leave a second use behind.
    EXPECT_EQ(UseCount("a.jqa"), 1);

    document->NextPage();
    document->Open("b.jqa", 1, 1);   // leaves a.jqa page 2
    // The history keeps a name and a page number, not the file, so Back has to fetch a.jqa again.
    EXPECT_EQ(UseCount("a.jqa"), 0);
    document->Back();
    EXPECT_STREQ(document->documentName, "a.jqa");
    EXPECT_EQ(document->CurrentPage(), 2);
    EXPECT_EQ(Pixels(document->titlePicture), Expected(410, 14, Cells(0, 0, 1, "A")));
    document->NextPage();   // last page: nothing, and Back leads to the entry pushed first
    document->Back();
    EXPECT_EQ(document->CurrentPage(), 1);
    EXPECT_EQ(document->historyCount, 0);
}

// A font is two files, glyphs in .jqf and widths in .jqs, and both must be given back.
TEST_F(DocumentTest, FontsAreGivenBack) {
    EXPECT_EQ(UseCount("font1.jqf"), 1);
    EXPECT_EQ(UseCount("font5.jqs"), 1);
    document->ReleaseFonts();
    for (int f = 1; f <= 5; f++) {
        EXPECT_EQ(UseCount(("font" + std::to_string(f) + ".jqf").c_str()), 0);
        EXPECT_EQ(UseCount(("font" + std::to_string(f) + ".jqs").c_str()), 0);
    }
}

// Damaged documents: each renders without reading outside the document or a resource and
// without writing outside a picture (the sanitizer build watches both).
TEST_F(DocumentTest, DamagedDocumentsStayInBounds) {
    static constexpr uint16_t P = 0x0F0F;
    Write("p8.btm", BuildPicture(8, 8, std::vector<uint16_t>(64, P)));
    // 150 pixels fill row 0 and half of row 1; the case below expects the incomplete row to be
    // left out entirely.
    Write("short.btm", BuildPicture(100, 100, std::vector<uint16_t>(150, P)));   // 1.5 rows
    // Two bytes, too few even for the picture's width and height.
    Write("tiny.btm", {3, 0});
    // Exactly 12 characters, the name that a 13-byte field without a NUL is cut to.
    Write("abcdefghijkl", BuildPicture(1, 1, {P}));

    Bytes ok = BuildDocument("T", 1, {{1, Text("AB"), {}, {}}});
    // Overwrites one 32-bit field in a copy of the document: 4 is the page count, 92 the page
    // record's offset and 96 the text offset.
    auto with = [](Bytes b, size_t at, int32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    std::vector<LinkRec> many;
    // Five links more than the table's 40, so the excess must be dropped without touching what
    // follows the table.
    for (int k = 0; k < 45; k++) many.push_back({k, 40, k + 10, 60, 1, "x" + std::to_string(k) + ".jqa"});
    Bytes longName = BuildDocument("T", 1, {{1, Text(""), {{"abcdefghijklm", 0, 35, 0}}, {{1, 40, 9, 60, 1, "abcdefghijklm"}}}});
    Bytes longTitle = ok;
    // Fills all 80 bytes of the title field; the title read back is 79 characters, which leaves
    // room for the NUL.
    std::fill(longTitle.begin() + 8, longTitle.begin() + 88, 'T');
    // No end code, and 300 characters at 6 pixels each would reach far beyond the page's 640
    // columns.
    Bytes endless = BuildDocument("T", 1, {{1, Bytes(300, 'A'), {}, {}}});
    Bytes lines;
    for (int k = 0; k < 40; k++) lines.insert(lines.end(), {'A', 'B', 13});
    lines.push_back(255);

    struct Case {
        const char* what;
        Bytes doc;
        int32_t page;
        std::function<void(const CDocument&)> check;
    };
    auto blank = [](const CDocument& d) {
        EXPECT_TRUE(AllZero(d.pagePicture));
        EXPECT_TRUE(LinksEmpty(d));
    };
    // Lengths count from the page record at 96: 4 bytes of text offset, 25 per picture, 33 per
    // link and 4 for each -1. So 96 + 4 + 25 + 2 cuts through the end mark after one whole
    // picture. In the huge page count case the counter reads "1/2147483647"; its ninth character,
    // the 3, starts at column 48 and so covers column 49. Link rows near INT32_MAX stop at that
    // value instead of wrapping when 25 is added.
    const Case cases[] = {
        {"empty file", {}, 1, [&](const CDocument& d) { blank(d); EXPECT_STREQ(d.Title(), ""); EXPECT_EQ(d.PageCount(), 0); }},
        {"header cut at 6 bytes", cut(ok, 6), 1, blank},
        {"title cut by the end", cut(ok, 10), 1, [&](const CDocument& d) { EXPECT_STREQ(d.Title(), "T"); blank(d); }},
        {"title without its NUL", longTitle, 1,
         [](const CDocument& d) { EXPECT_EQ(std::strlen(d.Title()), 79u); EXPECT_EQ(Pixel(d.titlePicture, 409, 0), InkOf(1, 'T')); }},
        {"page the table does not hold", ok, 5,
         [&](const CDocument& d) { blank(d); EXPECT_EQ(Pixels(d.counterPicture), Expected(50, 14, Cells(0, 0, 1, "5/1"))); }},
        {"page record past the end", with(ok, 92, 100000), 1, blank},
        {"negative page record", with(ok, 92, -8), 1, blank},
        {"page record cut by the end", cut(with(ok, 92, int32_t(ok.size()) - 2), ok.size()), 1, blank},
        {"text offset past the end", with(ok, 96, 5000), 1, blank},
        {"negative text offset", with(ok, 96, -1), 1, blank},
        {"text without its end code", cut(ok, ok.size() - 1), 1,
         [](const CDocument& d) { EXPECT_EQ(Pixels(d.pagePicture), Expected(640, 320, Cells(8, 5, 1, "AB"))); }},
        {"code 9 at the very end", BuildDocument("T", 1, {{1, {'A', 9, 'B'}, {}, {}}}), 1,
         [](const CDocument& d) { EXPECT_EQ(Pixels(d.pagePicture), Expected(640, 320, Cells(8, 5, 1, "A"))); }},
        {"text past the right edge", endless, 1, [](const CDocument& d) { EXPECT_EQ(Pixel(d.pagePicture, 639, 5), InkOf(1, 'A')); }},
        {"text past the bottom", BuildDocument("T", 1, {{1, lines, {}, {}}}), 1,
         [](const CDocument& d) { EXPECT_EQ(Pixel(d.pagePicture, 8, 319), InkOf(1, 'A')); }},
        {"picture list without its end", cut(BuildDocument("T", 1, {{1, {}, {{"p8.btm", 0, 35, 0}}, {}}}), 96 + 4 + 25 + 2), 1,
         [](const CDocument& d) { EXPECT_EQ(Pixel(d.pagePicture, 0, 0), P); EXPECT_TRUE(LinksEmpty(d)); }},
        {"picture record cut by the end", cut(BuildDocument("T", 1, {{1, {}, {{"p8.btm", 0, 35, 0}}, {}}}), 96 + 4 + 20), 1, blank},
        {"link list without its end", cut(BuildDocument("T", 1, {{1, {}, {}, {{1, 40, 9, 60, 1, "a.jqa"}, {2, 40, 9, 60, 1, "b.jqa"}}}}), 96 + 8 + 33 + 20),
         1, [](const CDocument& d) { EXPECT_EQ(d.links[0].x1, 1); EXPECT_TRUE(LinksEmpty(d, 1)); }},
        {"more than 40 links", BuildDocument("T", 1, {{1, Text(""), {}, many}}), 1,
         [](const CDocument& d) { EXPECT_EQ(d.links[39].x1, 39); EXPECT_STREQ(d.links[39].name, "x39.jqa"); }},
        {"names without their NUL", longName, 1,
         [](const CDocument& d) { EXPECT_EQ(Pixel(d.pagePicture, 0, 0), P); EXPECT_STREQ(d.links[0].name, "abcdefghijkl"); }},
        {"pictures over every edge",
         BuildDocument("T", 1, {{1, Text(""), {{"p8.btm", -4, 32, 0}, {"p8.btm", 636, 35 + 316, 1}, {"p8.btm", INT32_MIN, INT32_MAX, 0}, {"p8.btm", 700, 35, 0}}, {}}}), 1,
         [](const CDocument& d) {
             // At x -4 and y 32 the 8 x 8 picture covers page columns -4 to 3 and rows -3 to 4, so
             // (3, 4) is its last visible pixel and (4, 5) lies just outside.
             EXPECT_EQ(Pixel(d.pagePicture, 0, 0), P);
             EXPECT_EQ(Pixel(d.pagePicture, 3, 4), P);
             EXPECT_EQ(Pixel(d.pagePicture, 4, 5), 0);
             // The second picture starts at column 636, row 316, and only its first 4 x 4 pixels
             // fit on the page.
             EXPECT_EQ(Pixel(d.pagePicture, 639, 319), P);
         }},
        {"pictures shorter than their header", BuildDocument("T", 1, {{1, Text(""), {{"short.btm", 0, 35, 0}, {"tiny.btm", 0, 35, 1}}, {}}}), 1,
         [](const CDocument& d) { EXPECT_EQ(Pixel(d.pagePicture, 99, 0), P); EXPECT_EQ(Pixel(d.pagePicture, 0, 1), 0); }},
        {"huge page count", with(ok, 4, INT32_MAX), 1, [](const CDocument& d) { EXPECT_EQ(Pixel(d.counterPicture, 49, 0), InkOf(1, '3')); }},
        {"link rows at the integer limit", BuildDocument("T", 1, {{1, Text(""), {}, {{0, INT32_MAX, 1, INT32_MAX - 20, 1, "a.jqa"}}}}), 1,
         [](const CDocument& d) { EXPECT_EQ(d.links[0].y1, INT32_MAX); EXPECT_EQ(d.links[0].y2, INT32_MAX); }},
    };
    int n = 0;
    // The cases share one document object, so a blank result also proves that nothing of the
    // previous case's page or links is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "d" + std::to_string(n++) + ".jqa";
        Write(name, c.doc);
        document->Open(name.c_str(), c.page, 0);
        c.check(*document);
    }
}

TEST_F(DocumentTest, FontsShorterThanTheirCellsDrawNothingThere) {
    // Font 1 holds cells 0 and 1 whole and cell 2 in part; widths for cells 0 to 3.
    Bytes glyphs = FontGlyphs(1, 3);
    // Two whole cells, enough for the space and '!', and the beginning of a third that must not be
    // drawn.
    glyphs.resize(2 * GLYPH_BYTES + 100);
    Write("font1.jqf", glyphs);
    Write("font1.jqs", FontWidths(1, 4));
    // The font files have changed on disk, so the resource is opened afresh before the new viewer
    // loads them.
    resource.Close();
    ASSERT_EQ(resource.Open(nullptr), 1);
    CDocument viewer;
    viewer.LoadFonts(&resource);
    // '"' (cell 2): no cell, advances 6; '!' (cell 1) drawn; '$' (cell 4): no cell, no width; '!' again.
    Write("f.jqa", BuildDocument("!$!", 1, {{1, Text("\"!$!"), {}, {}}}));
    viewer.Open("f.jqa", 1, 0);
    // The quote draws nothing but moves x from 8 to 14, where the first '!' goes. '$' has neither
    // cell nor width, so the second '!' follows directly at 20.
    EXPECT_EQ(Pixels(viewer.pagePicture), Expected(640, 320, {{14, 5, 1, '!'}, {20, 5, 1, '!'}}));
    EXPECT_EQ(Pixels(viewer.titlePicture), Expected(410, 14, {{0, 0, 1, '!'}, {6, 0, 1, '!'}}));
    viewer.ReleaseFonts();
}

}  // namespace
