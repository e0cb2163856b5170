// SPDX-License-Identifier: GPL-2.0-or-later
// The listing of jqtool dump on documents built to be awkward: coordinates at the ends of their
// range, records and texts shared by pages, lists longer than the reader uses, and a listing
// that would never end.
#include "tools/docs/dump.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "format/document.h"
#include "format/page_text.h"
#include "tests/support/issue_bytes.h"

namespace {

using testsupport::Bytes;
using testsupport::BuildDocument;
using testsupport::Set32;
using testsupport::Text;

std::string Dump(const Bytes& doc, bool* whole = nullptr) {
    std::string listing;
    bool complete = DumpDocument(ByteView(doc.data(), doc.size()), "d.jqa", DumpCodePage(), &listing);
    if (whole) *whole = complete;
    return listing;
}

bool Holds(const std::string& listing, const std::string& line) {
    return listing.find(line) != std::string::npos;
}

// Rows are page rows, widened: the far ends of 32 bits do not wrap.
TEST(Dump, CoordinatesAtTheEndsOfTheirRange) {
    Bytes doc = BuildDocument("T", 1, {{1, Text(""), {{"p.btm", INT32_MIN, INT32_MIN, 0}},
                                        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 1, "x.jqa"}}}});
    std::string listing = Dump(doc);
    EXPECT_TRUE(Holds(listing, "  picture p.btm        x -2147483648, y -2147483648 (page row -2147483683)\n"))
        << listing;
    EXPECT_TRUE(Holds(listing, "(page rows -2147483687 to -2147483689) -> x.jqa page 1\n")) << listing;
}

// Pages 2 and 3 share page 1's record; page 4's record is its own but shares page 1's text.
TEST(Dump, EachRecordAndTextOnce) {
    Bytes doc = BuildDocument("T", 2, {{1, Text("shared text"), {{"p.btm", 0, 35, 0}}, {}}, {2, Text("two"), {}, {}}});
    const int32_t record = testsupport::Get32(doc, 92);
    Set32(&doc, 4, 4);
    Set32(&doc, 100, record);   // page 2: page 1's record
    const int32_t text = testsupport::Get32(doc, record);
    Bytes tail = {3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};   // entries for pages 3 and 4
    doc.insert(doc.begin() + 104, tail.begin(), tail.end());
    for (size_t at : {92, 100}) Set32(&doc, at, testsupport::Get32(doc, at) + 16);
    Set32(&doc, record + 16, text + 16);
    Set32(&doc, 108, record + 16);                     // page 3: page 1's record
    Set32(&doc, 116, static_cast<int32_t>(doc.size()));   // page 4: a record of its own, at the end
    for (int32_t v : {text + 16, -1, -1}) testsupport::Put32(&doc, v);
    std::string listing = Dump(doc);
    EXPECT_EQ(listing.find("shared text"), listing.rfind("shared text")) << listing;
    EXPECT_TRUE(Holds(listing, "\npage 2, record at " + std::to_string(record + 16) +
                                   "\n  the record of page 1, listed there\n"))
        << listing;
    EXPECT_TRUE(Holds(listing, "\npage 3, record at " + std::to_string(record + 16) + "\n  the record of page 1"))
        << listing;
    EXPECT_TRUE(Holds(listing, "  text at " + std::to_string(text + 16) + ": as listed for page 1\n")) << listing;
}

TEST(Dump, ListsWhatTheReaderUsesAndCountsTheRest) {
    std::vector<testsupport::PicRec> pictures(300, {"p.btm", 0, 35, 0});
    std::vector<testsupport::LinkRec> links(41, {1, 40, 9, 53, 2, "x.jqa"});
    Bytes long_text(PAGE_TEXT_MOST_BYTES + 10, 'z');
    long_text.push_back(255);
    std::string listing = Dump(BuildDocument("T", 1, {{1, long_text, pictures, links}}));
    EXPECT_TRUE(Holds(listing, "  (44 more pictures; the reader draws the first 256)\n")) << listing;
    EXPECT_TRUE(Holds(listing, "  (1 more links; the link table holds 40)\n")) << listing;
    EXPECT_TRUE(Holds(listing, "    (no end code in the first 65536 bytes; the rest is not listed)\n"));
    size_t listed = 0;
    for (char c : listing) listed += c == 'z';
    EXPECT_EQ(listed, PAGE_TEXT_MOST_BYTES);
}

// Bytes above 127 in the code page given, with where it came from; as \xNN without one and
// where the code page has no character.
TEST(Dump, CharactersAbove127InTheCodePage) {
    Bytes doc = BuildDocument("T", 1, {{1, Text("a\x82\x81"), {}, {}}});
    CodePage page;
    std::string error;
    ASSERT_TRUE(page.Load("CP1252", &error)) << error;
    const struct {
        DumpCodePage codePage;
        std::string text, says;
    } cases[] = {
        {DumpCodePage(), "a\\x82\\x81", "characters above 127: as \\xNN (no code page known)\n"},
        {DumpCodePage{&page, "--codepage"}, "a\xE2\x80\x9A\\x81", "characters above 127: code page CP1252 (--codepage)\n"},
    };
    for (const auto& c : cases) {
        std::string listing;
        ASSERT_TRUE(DumpDocument(ByteView(doc.data(), doc.size()), "d.jqa", c.codePage, &listing));
        EXPECT_TRUE(Holds(listing, "    1: " + c.text + "\n")) << listing;
        EXPECT_TRUE(Holds(listing, c.says)) << listing;
    }
}

// A name longer than a listing line is listed whole, its line ended.
TEST(Dump, ALongNameKeepsItsLine) {
    const std::string name(3000, 'n');
    Bytes doc = BuildDocument("T", 1, {{1, Text("x"), {}, {}}});
    std::string listing;
    DumpDocument(ByteView(doc.data(), doc.size()), name, DumpCodePage(), &listing);
    EXPECT_EQ(listing.rfind(name + ": " + std::to_string(doc.size()) + " bytes\nheader: ", 0), 0u) << listing.substr(0, 200);
}

// What the viewer could not open as a document, with the reason.
TEST(Dump, IsDocumentAsTheViewerOpensOne) {
    Bytes good = BuildDocument("T", 1, {{1, Text("x"), {}, {}}});
    Bytes zero = good, many = good, noFirst = BuildDocument("T", 2, {{2, Text("x"), {}, {}}}), outside = good;
    Set32(&zero, 4, 0);
    Set32(&many, 4, 1000);
    Set32(&outside, 92, static_cast<int32_t>(outside.size()));
    const struct {
        Bytes bytes;
        const char* why;   // empty: a document
    } cases[] = {
        {good, ""},
        {Bytes(87, 0), "87 bytes, shorter than a document's 88-byte header"},
        {zero, "page count 0 is outside 1 to 999"},
        {many, "page count 1000 is outside 1 to 999"},
        {noFirst, "its page table holds no page 1 whose record lies inside it"},
        {outside, "its page table holds no page 1 whose record lies inside it"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsDocument(ByteView(c.bytes.data(), c.bytes.size()), &why), *c.why == 0) << c.why;
        EXPECT_EQ(why, c.why);
    }
}

// 300 records whose texts all start at different places in one long text: a listing of some
// 80 MB, cut at DUMP_MOST_BYTES with a last line that says so.
TEST(Dump, TheListingStopsAtItsBound) {
    std::vector<testsupport::PageRec> pages;
    Bytes text(70000, 1);
    text.push_back(255);
    pages.push_back({1, text, {}, {}});
    for (int p = 2; p <= 300; p++) pages.push_back({p, Bytes{255}, {}, {}});
    Bytes doc = BuildDocument("T", 300, pages);
    const int32_t first = testsupport::Get32(doc, testsupport::Get32(doc, 92));
    for (int p = 1; p < 300; p++)   // page p + 1's text starts p bytes into page 1's
        Set32(&doc, static_cast<size_t>(testsupport::Get32(doc, 92 + 8 * p)), first + p);
    bool whole = true;
    std::string listing = Dump(doc, &whole);
    EXPECT_FALSE(whole);
    EXPECT_LE(listing.size(), DUMP_MOST_BYTES + 1024);
    EXPECT_TRUE(Holds(listing, "(listing cut: it reached 67108864 bytes)\n"));
}

}  // namespace
