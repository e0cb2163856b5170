// SPDX-License-Identifier: GPL-2.0-or-later
// The document layout: what the writer lays out and the readers find, names and titles in their
// fields, lists cut short, the page-table search and the coordinate conversions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "format/document.h"
#include "format/document_writer.h"
#include "format/page_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A read that fails is reported with its offset but does not stop the test, so the caller goes on
// with the value returned.
int32_t At(const Bytes& b, size_t at) {
    int32_t v = 0;
    EXPECT_TRUE(ByteView(b.data(), b.size()).I32(at, &v)) << at;
    return v;
}

// Overwrites four bytes that must already exist, low byte first; the vector is not grown here, so
// a caller that writes past the end has to resize it first. Shifting the unsigned value keeps
// negative numbers well defined.
void Set32(Bytes* b, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) (*b)[at + k] = uint8_t(uint32_t(v) >> (8 * k));
}

TEST(DocumentWriter, SmallestDocument) {
    Bytes doc = WriteDocument("T", 1, {{1, {TEXT_END}, {}, {}}});
    // 88 bytes of header, 8 for one table entry, 4 for the text offset, two end markers of 4 and
    // one text byte make 109.
    ASSERT_EQ(doc.size(), 109u);
    EXPECT_EQ(At(doc, 0), 0);
    EXPECT_EQ(At(doc, 4), 1);
    EXPECT_EQ(doc[8], 'T');
    EXPECT_EQ(doc[9], 0);
    EXPECT_EQ(At(doc, 88), 1);
    EXPECT_EQ(At(doc, 92), 96);
    // The record's first field is the text's offset from the start of the document, not from the
    // record: 96 + 4 + 4 + 4 = 108.
    EXPECT_EQ(At(doc, 96), 108);
    EXPECT_EQ(At(doc, 100), DOC_END_MARKER);
    EXPECT_EQ(At(doc, 104), DOC_END_MARKER);
    EXPECT_EQ(doc[108], TEXT_END);
}

TEST(DocumentWriter, WhatTheReadersFind) {
    // The pages are given as 2, then 1, so a reader that took a page's number for its place in the
    // table would fail here.
    std::vector<DocumentPage> pages = {
        {2, {'b', TEXT_END}, {{"p.btm", 3, 40, 1}, {"q.btm", -5, 35, 0}}, {{1, 2, 3, 4, 0, "silence"}}},
        {1, {'a', 13, 'c', TEXT_END}, {}, {{10, 40, 20, 53, 2, "other.jqa"}, {0, 0, 640, 480, 1, "x.jqa"}}},
    };
    Bytes bytes = WriteDocument("Title", 2, pages);
    ByteView doc(bytes.data(), bytes.size());

    std::vector<PageTableEntry> table = ReadPageTable(doc, 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].number, 2);
    EXPECT_EQ(table[1].number, 1);
    for (size_t k = 0; k < pages.size(); k++) {
        int32_t record = -1;
        ASSERT_TRUE(FindPageRecord(doc, pages[k].number, &record));
        EXPECT_EQ(record, table[k].record);
        PageRecords read;
        ReadPageRecords(doc, record, &read);
        EXPECT_TRUE(read.recordInside && read.picturesEnded && read.linksEnded);
        // The sizes are asserted, not just expected, because the loop below uses one index for
        // both lists.
        ASSERT_EQ(read.pictures.size(), pages[k].pictures.size());
        for (size_t p = 0; p < read.pictures.size(); p++) {
            const PictureRecord &got = read.pictures[p], &want = pages[k].pictures[p];
            EXPECT_EQ(got.name.name, want.name.name);
            EXPECT_TRUE(got.name.terminated);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.keyed, want.keyed);
        }
        ASSERT_EQ(read.links.size(), pages[k].links.size());
        for (size_t l = 0; l < read.links.size(); l++) {
            const LinkRecord &got = read.links[l], &want = pages[k].links[l];
            EXPECT_EQ(got.name.name, want.name.name);
            EXPECT_EQ(std::vector<int32_t>({got.x1, got.y1, got.x2, got.y2, got.page}),
                      std::vector<int32_t>({want.x1, want.y1, want.x2, want.y2, want.page}));
        }
        // The text follows its record's second end marker.
        size_t text = record + 4 + DOC_PICTURE_BYTES * read.pictures.size() + 4 + DOC_LINK_BYTES * read.links.size() + 4;
        // For the first page, with its record at 104 after two table entries, two pictures of 25
        // bytes and one link of 33 give 104 + 4 + 50 + 4 + 33 + 4 = 199.
        EXPECT_EQ(read.text, int32_t(text));
        EXPECT_TRUE(std::equal(pages[k].text.begin(), pages[k].text.end(), bytes.begin() + text));
    }
}

// A field counts as terminated only if a NUL lies within its width. Without one the last byte is
// given up for the NUL in the output, so 13 characters in a name field come back as 12, and 80 in
// a title as 79.
TEST(DocumentFields, NamesAndTitles) {
    struct Case {
        std::string field;   // the bytes of the field, padded with zeros to its width
        size_t width;
        std::string text;
        bool terminated;
    } cases[] = {
        {"", DOC_NAME_BYTES, "", true},
        {"twelve_chars", DOC_NAME_BYTES, "twelve_chars", true},
        {"thirteen_char", DOC_NAME_BYTES, "thirteen_cha", false},
        {std::string("ab\0cd", 5), DOC_NAME_BYTES, "ab", true},
        {std::string(79, 't'), DOC_TITLE_BYTES, std::string(79, 't'), true},
        {std::string(80, 't'), DOC_TITLE_BYTES, std::string(79, 't'), false},
    };
    for (const Case& c : cases) {
        Bytes bytes(c.field.begin(), c.field.end());
        bytes.resize(c.width, 0);
        bytes.push_back('z');   // beyond the field: never read
        char out[DOC_TITLE_BYTES];
        // Starts as the opposite of the expected answer, so a reader that leaves the flag unset
        // fails the case.
        bool terminated = !c.terminated;
        size_t n = ReadTextField(ByteView(bytes.data(), bytes.size()), 0, c.width, out, &terminated);
        EXPECT_EQ(std::string(out, n), c.text) << c.field;
        EXPECT_EQ(out[n], 0) << c.field;
        EXPECT_EQ(terminated, c.terminated) << c.field;
        // This also runs on the title cases, where the field is wider than a name, but its result
        // is compared only for fields of name width.
        NameField name = ReadNameField(ByteView(bytes.data(), bytes.size()), 0);
        if (c.width == DOC_NAME_BYTES) {
            EXPECT_EQ(name.name, c.text);
        }
    }
    // The document's end stops a field without its NUL.
    Bytes cut = {'a', 'b'};
    char out[DOC_NAME_BYTES];
    bool terminated = true;
    EXPECT_EQ(ReadTextField(ByteView(cut.data(), cut.size()), 0, DOC_NAME_BYTES, out, &terminated), 2u);
    EXPECT_FALSE(terminated);
    // An offset past the end gives an empty text, and the flag pointer may be null when the caller
    // does not need it.
    EXPECT_EQ(ReadTextField(ByteView(cut.data(), cut.size()), 5, DOC_NAME_BYTES, out, nullptr), 0u);
}

TEST(DocumentRecords, ListsCutShort) {
    Bytes whole = WriteDocument("T", 1, {{1, {TEXT_END}, {{"p.btm", 0, 35, 0}}, {{1, 2, 3, 4, 5, "l.jqa"}}}});
    const int32_t record = At(whole, 92);
    // The pictures start after the 4-byte text offset; the links start after the single picture
    // and the 4-byte marker that ends its list.
    const size_t picture = record + 4, links = picture + DOC_PICTURE_BYTES + 4;

    // Entries read whole before the cut are kept, and a list counts as ended only when its full
    // marker was read. A picture list without its end also leaves the links unread, since their
    // start is unknown. The last case leaves out the text byte: both lists end without it.
    struct Case {
        const char* what;
        size_t keep;   // bytes of the document kept
        size_t pictures, linkCount;
        bool picturesEnded, linksEnded;
    } cases[] = {
        {"the picture record cut", picture + DOC_PICTURE_BYTES - 1, 0, 0, false, false},
        {"no picture end marker", picture + DOC_PICTURE_BYTES + 3, 1, 0, false, false},
        {"the link record cut", links + DOC_LINK_BYTES - 1, 1, 0, true, false},
        {"no link end marker", links + DOC_LINK_BYTES, 1, 1, true, false},
        {"whole", links + DOC_LINK_BYTES + 4, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        // The view is shortened, not the bytes, so offsets taken from the whole document stay
        // valid in each case.
        ByteView doc(whole.data(), c.keep);
        PageRecords read;
        ReadPageRecords(doc, record, &read);
        EXPECT_TRUE(read.recordInside) << c.what;
        EXPECT_EQ(read.pictures.size(), c.pictures) << c.what;
        EXPECT_EQ(read.links.size(), c.linkCount) << c.what;
        EXPECT_EQ(read.picturesEnded, c.picturesEnded) << c.what;
        EXPECT_EQ(read.linksEnded, c.linksEnded) << c.what;
    }
    PictureRecord p;
    LinkRecord l;
    ByteView doc(whole.data(), whole.size());
    EXPECT_EQ(ReadPictureRecord(doc, picture + DOC_PICTURE_BYTES, &p), RECORD_END);
    EXPECT_EQ(ReadLinkRecord(doc, links + DOC_LINK_BYTES, &l), RECORD_END);
    // Two bytes are too few even for an end marker, so this is a cut and not an end.
    EXPECT_EQ(ReadLinkRecord(doc, whole.size() - 2, &l), RECORD_CUT);
    // A record needs at least its 4-byte text offset inside the document; the second value leaves
    // only 3 bytes.
    for (int32_t outside : {-1, int32_t(whole.size()) - 3}) {
        PageRecords read;
        ReadPageRecords(doc, outside, &read);
        EXPECT_FALSE(read.recordInside) << outside;
    }
}

TEST(DocumentPageTable, SearchAsTheViewerDoes) {
    Bytes bytes = WriteDocument("T", 2, {{1, {TEXT_END}, {}, {}}, {1, {TEXT_END}, {}, {}}});
    ByteView doc(bytes.data(), bytes.size());
    int32_t record = -1;
    ASSERT_TRUE(FindPageRecord(doc, 1, &record));
    EXPECT_EQ(record, At(bytes, 92));   // the first entry of the number wins
    // The document has two table entries, but neither is numbered 2: the search goes by number,
    // not by position.
    EXPECT_FALSE(FindPageRecord(doc, 2, &record));

    // The search goes on past the table, through the whole document, for whole entries only.
    Bytes tail = bytes;
    // Entries are found only at steps of 8 from the table's start, so the added one must sit on
    // such a step. The document is 130 bytes long: (130 - 88) % 8 is 2, and 130 + 8 - 2 = 136,
    // which is 88 + 6 * 8.
    size_t end = tail.size() + DOC_PAGE_ENTRY_BYTES - (tail.size() - DOC_PAGE_TABLE_AT) % DOC_PAGE_ENTRY_BYTES;
    tail.resize(end + DOC_PAGE_ENTRY_BYTES, 0);
    Set32(&tail, end, 7);
    Set32(&tail, end + 4, 88);
    ASSERT_TRUE(FindPageRecord(ByteView(tail.data(), tail.size()), 7, &record));
    EXPECT_EQ(record, 88);
    // One byte less cuts the added entry, and a partial entry must not match.
    EXPECT_FALSE(FindPageRecord(ByteView(tail.data(), tail.size() - 1), 7, &record));

    // The table read for a page count: as many entries as the document holds.
    EXPECT_EQ(ReadPageTable(doc, 2).size(), 2u);
    // Twelve bytes hold one entry and half of the next, so only one is returned although two are
    // asked for.
    EXPECT_EQ(ReadPageTable(ByteView(bytes.data(), DOC_PAGE_TABLE_AT + 12), 2).size(), 1u);
    EXPECT_TRUE(ReadPageTable(doc, -3).empty());
}

// A page given a record of its own at the end: the pages that shared the old one keep it.
TEST(DocumentWriter, ReplacePageRecord) {
    Bytes bytes = WriteDocument("T", 2, {{1, {'a', TEXT_END}, {{"p.btm", 0, 35, 0}}, {{1, 2, 3, 4, 1, "x.jqa"}}},
                                         {2, {'b', TEXT_END}, {}, {}}});
    const int32_t shared = At(bytes, 92);
    // Table entry 2 starts at 96 and its record offset is at 100.
    Set32(&bytes, 100, shared);   // page 2 shows page 1's record
    const size_t before = bytes.size();
    const LinkRecord door{9, 8, 11, 10, 1, "draft.jqa"};
    // The lists passed in replace the old ones, so the link already there has to be given again
    // along with the new one.
    ASSERT_TRUE(ReplacePageRecord(&bytes, 2, {{"p.btm", 0, 35, 0}}, {{1, 2, 3, 4, 1, "x.jqa"}, door}));
    ByteView doc(bytes.data(), bytes.size());
    int32_t record = -1;
    ASSERT_TRUE(FindPageRecord(doc, 2, &record));
    // The new record is appended, so it starts where the document used to end and no existing
    // offset moves.
    EXPECT_EQ(record, int32_t(before));
    PageRecords two, one;
    ReadPageRecords(doc, record, &two);
    ReadPageRecords(doc, shared, &one);
    ASSERT_TRUE(two.linksEnded && one.linksEnded);
    // The text is not copied: the new record points to the same text as the old one.
    EXPECT_EQ(two.text, one.text);
    ASSERT_EQ(two.pictures.size(), 1u);
    EXPECT_EQ(two.pictures[0].name.name, "p.btm");
    ASSERT_EQ(two.links.size(), 2u);
    EXPECT_EQ(two.links[1].name.name, "draft.jqa");
    EXPECT_EQ(two.links[1].x1, 9);
    EXPECT_EQ(two.links[1].y2, 10);
    EXPECT_EQ(one.links.size(), 1u);
    ASSERT_TRUE(FindPageRecord(doc, 1, &record));
    EXPECT_EQ(record, shared);

    // A page number that is not in the table must make the call fail without changing a byte.
    Bytes unchanged = bytes;
    EXPECT_FALSE(ReplacePageRecord(&bytes, 3, {}, {door}));
    EXPECT_EQ(bytes, unchanged);
}

TEST(DocumentCoordinates, Conversions) {
    // A link from y1 = 40 to y2 = 53 covers screen rows 66 to 77, page rows 1 to 12.
    EXPECT_EQ(LinkScreenRow(40) + 1, 66);
    // The edges themselves are outside a link, hence the + 1 and - 1: 53 + 25 = 78, and the last
    // row covered is 77.
    EXPECT_EQ(LinkScreenRow(53) - 1, 77);
    EXPECT_EQ(LinkPageRow(40) + 1, 1);
    EXPECT_EQ(LinkPageRow(53) - 1, 12);
    EXPECT_EQ(LinkRowOfPageRow(0), 40);
    // The sum would pass the largest value, so it stops there instead of overflowing; at the other
    // end adding the offset fits.
    EXPECT_EQ(LinkScreenRow(INT32_MAX - 3), INT32_MAX);
    EXPECT_EQ(LinkScreenRow(INT32_MIN), INT32_MIN + LINK_ROW_OFFSET);
    // A picture at y = 35 starts on page row 0, which is screen row 65.
    EXPECT_EQ(PicturePageRow(35), 0);
    EXPECT_EQ(PicturePageRow(35) + PAGE_SCREEN_TOP, 65);
    // Taking 35 from the smallest value leaves the 32-bit range, yet the way there and back must
    // still return the same number.
    EXPECT_EQ(PictureRowOfPageRow(PicturePageRow(INT32_MIN)), INT32_MIN);
}

}  // namespace
