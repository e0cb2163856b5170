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
    bool complete = DumpDocument(ByteView(doc.data(), doc.size()), "d.jqa", &listing);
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
