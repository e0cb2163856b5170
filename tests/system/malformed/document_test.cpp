// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged documents and fonts: what the viewer draws, reads and keeps, and what it never does
// (write outside a picture, read outside an entry; the sanitizer build checks those).
#include <climits>
#include <cstring>
#include <string>

#include "res/resource.h"
#include "tests/system/malformed/malformed.h"
#include "viewer/document.h"
#include "tests/support/run_program.h"

namespace malformed {
namespace {

constexpr uint16_t kPic = 0x1111, kShort = 0x2222;

struct Probe {
    int x, y;        // page picture pixel
    uint16_t value;
};

struct DocRow {
    const char* what;
    Bytes doc;
    int32_t page;
    // Outcome:
    bool exits;               // the program ends with status 1 (a name neither source has)
    int32_t pageCount;
    std::string title;
    int links;                // entries of the link table in use
    std::string firstLink;    // name of entry 0
    std::vector<Probe> probes;
};

Bytes Text(const std::string& s, bool end = true) {
    Bytes out(s.begin(), s.end());
    if (end) out.push_back(255);
    return out;
}

Bytes Smallest() {
    return Document("T", 1, {{1, Text(""), {}, {}}});
}

// One page whose text offset is replaced by `text`.
Bytes WithTextOffset(int32_t text) {
    Bytes doc = Document("T", 1, {{1, Text("A"), {{"p.btm", 0, 35, 0}}, {{1, 40, 9, 50, 1, "x.jqa"}}}});
    Set32(&doc, kFirstRecord, text);
    return doc;
}

Bytes Links(int count) {
    std::vector<LinkRec> links;
    for (int k = 0; k < count; k++) links.push_back({k, 40, k + 5, 50, 1, "l" + std::to_string(k) + ".jqa"});
    return Document("T", 1, {{1, Text(""), {}, links}});
}

// A page of `count` pictures at the top-left corner, the last one `last`, and a link after them.
Bytes Pictures(int count, const PicRec& last) {
    std::vector<PicRec> pictures(count - 1, PicRec{"p.btm", 0, 35, 0});
    pictures.push_back(last);
    return Document("T", 1, {{1, Text(""), pictures, {{1, 40, 9, 50, 1, "after.jqa"}}}});
}

std::vector<DocRow> Rows() {
    const uint16_t A = InkOf(1, 'A'), B = InkOf(1, 'B'), W = InkOf(1, 'W');
    std::vector<DocRow> rows = {
        // Nothing at all: no page count, no title, no page; the counter still reads "1/0".
        {"empty entry", {}, 1, false, 0, "", 0, "", {{8, 5, 0}}},
        // The header is read as far as it goes; a title cut by the entry's end ends there.
        {"header cut inside the title", [] { Bytes d; Put32(&d, 0); Put32(&d, 3); PutName(&d, "Abc", 5); return d; }(),
         1, false, 3, "Abc", 0, "", {}},
        // A page the table does not hold: the search stops at the document's end; blank page.
        {"page not in the table", Smallest(), 7, false, 1, "T", 0, "", {{8, 5, 0}}},
        {"page 0", Smallest(), 0, false, 1, "T", 0, "", {}},
        {"page -1", Smallest(), -1, false, 1, "T", 0, "", {}},
        // A page entry pointing past the end or before the start: nothing of the page is read.
        {"record offset past the end", [] { Bytes d = Smallest(); Set32(&d, 92, 100000); return d; }(), 1, false, 1,
         "T", 0, "", {}},
        {"negative record offset", [] { Bytes d = Smallest(); Set32(&d, 92, -8); return d; }(), 1, false, 1, "T", 0,
         "", {}},
        // Text out of reach: no text, but the page's pictures and links are still processed.
        {"text offset past the end", WithTextOffset(1 << 30), 1, false, 1, "T", 1, "x.jqa", {{0, 0, kPic}, {9, 6, 0}}},
        {"negative text offset", WithTextOffset(-1), 1, false, 1, "T", 1, "x.jqa", {{0, 0, kPic}}},
        // Text without its end code stops at the end of the document.
        {"text without the end code", Document("T", 1, {{1, Text("AB", false), {}, {}}}), 1, false, 1, "T", 0, "",
         {{8, 5, A}, {18, 17, B}, {28, 5, 0}}},
        // Code 9 with fewer than four bytes behind it: the skip runs off the end, the text ends.
        {"code 9 at the end", Document("T", 1, {{1, Text("A\x09\x01", false), {}, {}}}), 1, false, 1, "T", 0, "",
         {{8, 5, A}, {18, 5, 0}}},
        // A line past the right edge: the cell that crosses it is clipped to the page.
        {"line past the right edge", Document("T", 1, {{1, Text(std::string(70, 'W')), {}, {}}}), 1, false, 1, "T", 0,
         "", {{628, 5, W}, {639, 17, W}}},
        // More than 24 lines: the 25th is clipped to the page's last three rows, later ones vanish.
        {"30 lines",
         Document("T", 1, {{1, Text([] { std::string s; for (int k = 0; k < 30; k++) s += "A\r"; return s; }()), {}, {}}}),
         1, false, 1, "T", 0, "", {{8, 316, A}, {8, 319, A}}},
        // Pictures off the page are clipped at every edge.
        {"picture over the top-left corner", Document("T", 1, {{1, Text(""), {{"p.btm", -2, 33, 0}}, {}}}), 1, false, 1,
         "T", 0, "", {{0, 0, kPic}, {1, 1, kPic}, {2, 0, 0}, {0, 2, 0}}},
        {"picture over the bottom-right corner", Document("T", 1, {{1, Text(""), {{"p.btm", 638, 35 + 318, 0}}, {}}}), 1,
         false, 1, "T", 0, "", {{639, 319, kPic}, {638, 318, kPic}, {637, 319, 0}}},
        {"picture at the far ends of the coordinates",
         Document("T", 1, {{1, Text(""), {{"p.btm", INT32_MAX, INT32_MIN, 0}, {"p.btm", INT32_MIN, INT32_MAX, 1}}, {}}}), 1,
         false, 1, "T", 0, "", {{0, 0, 0}, {639, 319, 0}}},
        // An entry shorter than its header says is drawn as far as its rows reach.
        {"picture shorter than its header", Document("T", 1, {{1, Text(""), {{"short.btm", 0, 35, 0}}, {}}}), 1, false,
         1, "T", 0, "", {{99, 1, kShort}, {0, 2, 0}}},
        {"picture of three bytes", Document("T", 1, {{1, Text(""), {{"tiny.btm", 0, 35, 0}}, {}}}), 1, false, 1, "T", 0,
         "", {{0, 0, 0}}},
        // A name filling its 13-byte field is taken as its first 12 characters.
        {"picture name without its NUL", Document("T", 1, {{1, Text(""), {{"abcdefghijklm", 0, 35, 0}}, {}}}), 1, false,
         1, "T", 0, "", {{0, 0, kPic}}},
        // A picture neither source has ends the program, like every missing resource.
        {"picture that is missing", Document("T", 1, {{1, Text(""), {{"gone.btm", 0, 35, 0}}, {}}}), 1, true, 0, "", 0,
         "", {}},
        // The picture list runs off the end without its marker: the whole records before it
        // are drawn, and there is no link list.
        {"picture list without its end",
         [] {
             Bytes d = Document("T", 1, {{1, Bytes{}, {{"p.btm", 0, 35, 0}, {"p.btm", 10, 35, 0}}, {}}});
             d.resize(kFirstRecord + 4 + 25 + 20);
             return d;
         }(),
         1, false, 1, "T", 0, "", {{0, 0, kPic}, {10, 0, 0}}},
        // The viewer draws a page's first 256 pictures: a 257th is neither fetched nor drawn (not
        // even a missing one ends the program), and the links behind all of them are read.
        {"256 pictures", Pictures(256, {"p.btm", 100, 35, 0}), 1, false, 1, "T", 1, "after.jqa",
         {{0, 0, kPic}, {100, 0, kPic}}},
        {"257 pictures", Pictures(257, {"p.btm", 100, 35, 0}), 1, false, 1, "T", 1, "after.jqa",
         {{0, 0, kPic}, {100, 0, 0}}},
        {"missing 257th picture", Pictures(257, {"gone.btm", 100, 35, 0}), 1, false, 1, "T", 1, "after.jqa", {}},
        // More than 40 links: the table keeps the first 40.
        {"41 links", Links(41), 1, false, 1, "T", 40, "l0.jqa", {}},
        {"40 links", Links(40), 1, false, 1, "T", 40, "l0.jqa", {}},
        // A link name filling its field is cut to 12 characters.
        {"link name without its NUL", Document("T", 1, {{1, Text(""), {}, {{1, 40, 9, 50, 1, "abcdefghijklm"}}}}), 1,
         false, 1, "T", 1, "abcdefghijkl", {}},
        // The link list cut inside a record: the records before it are kept.
        {"link list cut inside a record",
         [] {
             Bytes d = Links(2);
             d.resize(d.size() - 4 - 1 - 20);
             return d;
         }(),
         1, false, 1, "T", 1, "l0.jqa", {}},
        // A title filling all 80 bytes: its first 79 characters.
        {"title without its NUL", Document(std::string(80, 'Q'), 1, {{1, Text(""), {}, {}}}), 1, false, 1,
         std::string(79, 'Q'), 0, "", {}},
        // Page counts beyond three digits or below zero: the counter is clipped to its picture.
        {"page count 123456789", Document("T", 123456789, {{1, Text(""), {}, {}}}), 1, false, 123456789, "T", 0, "", {}},
        {"negative page count", Document("T", -4, {{1, Text(""), {}, {}}}), 1, false, -4, "T", 0, "", {}},
    };
    return rows;
}

class DocumentTable : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        for (int f = 1; f <= 5; f++) {
            Write("data/font" + std::to_string(f) + ".jqf", FontGlyphs(f, 256));
            Write("data/font" + std::to_string(f) + ".jqs", Bytes(256, 10));
        }
        Write("data/p.btm", Picture(4, 4, kPic));
        Write("data/abcdefghijkl", Picture(2, 2, kPic));
        Bytes cut = Picture(100, 100, kShort);
        cut.resize(4 + 2 * 100 * 2);
        Write("data/short.btm", cut);
        Write("data/tiny.btm", {5, 0, 5});
    }
};

TEST_F(DocumentTable, EachDamagedDocumentHasItsOutcome) {
    for (const DocRow& row : Rows()) {
        SCOPED_TRACE(row.what);
        Write("data/bad.jqa", row.doc);
        CResource resource;
        ASSERT_EQ(resource.Open(nullptr), 1);
        CDocument document;
        document.LoadFonts(&resource);
        if (row.exits) {
            EXPECT_EXIT(document.Open("bad.jqa", row.page, 0), ::testing::ExitedWithCode(1), testsupport::kOnlyTheFailedOpenReport);
            continue;
        }
        document.Open("bad.jqa", row.page, 0);
        EXPECT_EQ(document.PageCount(), row.pageCount);
        EXPECT_EQ(document.CurrentPage(), row.page);
        ASSERT_NE(document.Title(), nullptr);
        EXPECT_EQ(std::string(document.Title()), row.title);
        int used = 0;
        for (const Link& link : document.links) used += link.name[0] != 0;
        EXPECT_EQ(used, row.links);
        EXPECT_EQ(std::string(document.links[0].name), row.firstLink);
        for (const Probe& p : row.probes)
            EXPECT_EQ(PicturePixels(document.pagePicture)[p.y * PAGE_WIDTH + p.x], p.value)
                << "at " << p.x << "," << p.y;
        // Every picture drawn was given back; only the document and the fonts stay held.
        int held = 0;
        for (LoadedEntry* e = resource.loaded; e; e = e->next) held++;
        EXPECT_EQ(held, 11);
        document.ReleaseFonts();
    }
}

// Fonts shorter than the characters drawn with them: a character outside the glyph resource
// draws nothing, one outside the width resource does not move the pen, and a cell crossing the
// target's edge is clipped to it.
struct FontRow {
    const char* what;
    int cells;          // whole cells in the glyph resource
    int extraBytes;     // bytes of a partial cell after them
    int widths;         // bytes in the width resource
    int targetWidth, targetHeight;
    std::string text;
    std::vector<Probe> probes;   // pixels of the target
};

TEST(FontTable, EachShortFontHasItsOutcome) {
    const FontRow rows[] = {
        // No glyphs: nothing is drawn, whatever the widths say.
        {"empty glyph resource", 0, 0, 256, 50, 14, "AB", {{0, 0, 0}, {10, 0, 0}}},
        // A partial cell at the end is outside the font.
        {"partial last cell", 2, 259, 256, 50, 14, "!\"", {{0, 0, Ink(1, 1)}, {10, 0, 0}}},
        // No width for the character: the pen stays, the next cell lands on the same place.
        {"empty width resource", 3, 0, 0, 50, 14, "!\"", {{0, 0, Ink(1, 2)}, {10, 0, 0}}},
        // Control bytes are characters of cells 224 and up: beyond a small font, nothing.
        {"control bytes beyond the font", 96, 0, 96, 50, 14, "\x01\x0d!", {{0, 0, Ink(1, 1)}}},
        // A target smaller than one cell: the cell is clipped to it.
        {"target smaller than a cell", 2, 0, 2, 9, 12, "!", {{8, 11, Ink(1, 1)}}},
        // Cells past the right edge of the title picture are clipped or dropped.
        {"title wider than its picture", 96, 0, 96, 410, 14, std::string(60, '!'), {{409, 12, Ink(1, 1)}, {409, 13, 0}}},
    };
    for (const FontRow& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes glyphs = FontGlyphs(1, row.cells);
        glyphs.resize(glyphs.size() + row.extraBytes % 260, 0x77);
        Bytes widths(row.widths, 10);
        // Exact-size copies, so that a read past either resource is caught.
        std::vector<uint8_t>* g = new std::vector<uint8_t>(glyphs);
        std::vector<uint8_t>* w = new std::vector<uint8_t>(widths);
        Font font{g->data(), w->data(), static_cast<int32_t>(g->size()), static_cast<int32_t>(w->size())};
        ::Picture* target = PictureAlloc(row.targetWidth, row.targetHeight);
        ASSERT_NE(target, nullptr);
        CDocument document;
        document.DrawString(target, font, row.text.c_str());
        for (const Probe& p : row.probes)
            EXPECT_EQ(PicturePixels(target)[p.y * row.targetWidth + p.x], p.value) << "at " << p.x << "," << p.y;
        PictureFree(target);
        delete g;
        delete w;
    }
}

}  // namespace
}  // namespace malformed
