// SPDX-License-Identifier: GPL-2.0-or-later
// The document (".jqa") layout. A header (4 bytes no reader looks at, the page count, an 80-byte
// title), a page table of (page number, record offset) pairs with no count and no end of its own,
// and per page a record: the text's offset, 25-byte picture records up to an end marker, then
// 33-byte link records up to another. Integers are signed 32-bit little-endian, offsets count
// from the document's first byte, records are packed, names have 13-byte fields.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"

// The header: a first word no reader looks at, the page count, the title.
constexpr size_t DOC_FIRST_WORD_AT = 0;
constexpr size_t DOC_PAGE_COUNT_AT = 4;
constexpr size_t DOC_TITLE_AT = 8, DOC_TITLE_BYTES = 80;   // the title ends at a NUL inside
constexpr size_t DOC_PAGE_TABLE_AT = 88;
constexpr size_t DOC_NAME_BYTES = 13;   // at most 12 characters and the NUL
constexpr int32_t DOC_END_MARKER = -1;  // where the next record's first field would begin
constexpr size_t DOC_END_MARKER_BYTES = 4;

// A page table entry: the page's number, then its record's offset.
constexpr size_t DOC_ENTRY_PAGE_AT = 0, DOC_ENTRY_RECORD_AT = 4, DOC_PAGE_ENTRY_BYTES = 8;

// A page record: the text's offset, then the pictures from DOC_RECORD_PICTURES_AT.
constexpr size_t DOC_RECORD_TEXT_AT = 0, DOC_RECORD_PICTURES_AT = 4;

// A picture record's fields.
constexpr size_t DOC_PICTURE_NAME_AT = 0, DOC_PICTURE_X_AT = 13, DOC_PICTURE_Y_AT = 17, DOC_PICTURE_KEYED_AT = 21;
constexpr size_t DOC_PICTURE_BYTES = 25;
static_assert(DOC_PICTURE_X_AT == DOC_PICTURE_NAME_AT + DOC_NAME_BYTES && DOC_PICTURE_KEYED_AT + 4 == DOC_PICTURE_BYTES);

// A link record's fields.
constexpr size_t DOC_LINK_X1_AT = 0, DOC_LINK_Y1_AT = 4, DOC_LINK_X2_AT = 8, DOC_LINK_Y2_AT = 12, DOC_LINK_PAGE_AT = 16,
                 DOC_LINK_NAME_AT = 20;
constexpr size_t DOC_LINK_BYTES = 33;
static_assert(DOC_LINK_NAME_AT + DOC_NAME_BYTES == DOC_LINK_BYTES);

// Where a page record's pictures begin, and where its links begin behind `pictures` picture
// records and their end marker.
inline size_t PagePicturesAt(int32_t record) {
    return static_cast<size_t>(record) + DOC_RECORD_PICTURES_AT;
}
inline size_t PageLinksAt(int32_t record, size_t pictures) {
    return PagePicturesAt(record) + DOC_PICTURE_BYTES * pictures + DOC_END_MARKER_BYTES;
}

// The pictures a document is drawn into, and the limits a document must keep for them.
constexpr int PAGE_WIDTH = 640, PAGE_HEIGHT = 320;
constexpr int TITLE_WIDTH = 410, TITLE_HEIGHT = 14;
constexpr int COUNTER_WIDTH = 50, COUNTER_HEIGHT = 14;
constexpr int DOC_LINKS = 40;            // the viewer's link table
// The viewer draws a page's first 256 pictures and no more: each is fetched, decompressed and
// drawn whole, so the bound keeps the slowest page to 256 pictures of the page's size (some
// 60 ms in bench/tools_bench.cpp, where 300,000 records took the reader 31 s), while no real
// page comes near it (the sample issue's pages hold one at most; 32 x 32 tiles would need 200).
constexpr int DOC_PICTURES = 256;
constexpr int DOC_PAGE_LINES = 24;       // lines of 13 rows from page row 5
constexpr int32_t DOC_MOST_PAGES = 999;  // three digits each side of the counter's slash

// Coordinates. The page is shown from screen row 65 (column 0). Link bounds are stored 25 rows
// above the screen rows they mean; picture tops 35 rows below the page rows they mean.
constexpr int32_t PAGE_SCREEN_TOP = 65;
constexpr int32_t LINK_ROW_OFFSET = 25;
constexpr int32_t PICTURE_ROW_OFFSET = 35;

// A link record's row as a screen row, saturating rather than wrapping.
inline int32_t LinkScreenRow(int32_t y) {
    return y > INT32_MAX - LINK_ROW_OFFSET ? INT32_MAX : y + LINK_ROW_OFFSET;
}
// A link record's row as a page row (row - 40).
inline int64_t LinkPageRow(int64_t y) {
    return y + LINK_ROW_OFFSET - PAGE_SCREEN_TOP;
}
// The link record row that means page row `row` (row + 40).
inline int64_t LinkRowOfPageRow(int64_t row) {
    return row - LINK_ROW_OFFSET + PAGE_SCREEN_TOP;
}
// A picture record's y as the page row of its top (y - 35), and back.
inline int64_t PicturePageRow(int64_t y) {
    return y - PICTURE_ROW_OFFSET;
}
inline int64_t PictureRowOfPageRow(int64_t row) {
    return row + PICTURE_ROW_OFFSET;
}

// A NUL-ended text in a field of `width` bytes at `at`: the characters before the NUL, at most
// width - 1 of them, zero-padded into `out` (width bytes). *terminated (when asked) tells whether
// the NUL is inside the field; the document's end stops the text without one. Returns the length.
size_t ReadTextField(const ByteView& doc, size_t at, size_t width, char* out, bool* terminated);

// A 13-byte name field as the reader takes it: up to its NUL, at most 12 characters.
struct NameField {
    NameField() = default;
    NameField(const char* text) : name(text) {}
    NameField(std::string text) : name(std::move(text)) {}
    std::string name;
    bool terminated = true;
};
NameField ReadNameField(const ByteView& doc, size_t at);

struct PictureRecord {
    NameField name;
    int32_t x = 0, y = 0;   // page column and page row + 35 of the top-left pixel
    int32_t keyed = 0;      // not 0: pixels of 0 are not drawn
};

struct LinkRecord {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // exclusive bounds; rows are screen rows - 25
    int32_t page = 0;                         // 0: the name is a music module
    NameField name;
};

enum RecordRead { RECORD_READ, RECORD_END, RECORD_CUT };

// The record at `at`: RECORD_END at the end marker, RECORD_CUT when the record does not lie
// whole inside the document; *out is filled only for RECORD_READ.
RecordRead ReadPictureRecord(const ByteView& doc, size_t at, PictureRecord* out);
RecordRead ReadLinkRecord(const ByteView& doc, size_t at, LinkRecord* out);
// The same answers without reading the record.
RecordRead PictureRecordAt(const ByteView& doc, size_t at);
RecordRead LinkRecordAt(const ByteView& doc, size_t at);

struct PageRecords {
    bool recordInside = false;       // the text offset at `record` could be read
    int32_t text = -1;
    std::vector<PictureRecord> pictures;   // the first DOC_PICTURES, the ones the viewer draws
    size_t pictureCount = 0;               // every record up to the end marker
    bool picturesEnded = false;
    std::vector<LinkRecord> links;   // the first DOC_LINKS, the ones the link table takes
    size_t linkCount = 0;            // every record up to the end marker
    bool linksEnded = false;         // false also when the pictures did not end: no links are read
};

// A page's records that lie whole inside the document, up to the first that does not; records
// past the kept ones are counted, not read.
void ReadPageRecords(const ByteView& doc, int32_t record, PageRecords* out);

struct PageTableEntry {
    int32_t number;
    int32_t record;
};
// The first `count` entries of the page table, as far as the document holds them.
std::vector<PageTableEntry> ReadPageTable(const ByteView& doc, int32_t count);
// The record of the first entry numbered `page`, searched from the table's start on through the
// rest of the document, as the viewer looks a page up; false when no whole entry has it.
bool FindPageRecord(const ByteView& doc, int32_t page, int32_t* record);
