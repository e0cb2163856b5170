// A document page's record as the viewer reads it: the text offset, picture records (25 bytes)
// up to the end marker, then link records (33 bytes) up to the next. Shared by jqtool's linter
// and its web export.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"

// A 13-byte name field: the name the reader takes (up to its NUL, at most 12 characters).
struct NameField {
    std::string name;
    bool terminated = true;
};
NameField ReadNameField(const ByteView& doc, size_t at);

struct PictureRecord {
    NameField name;
    int32_t x = 0, y = 0, keyed = 0;
};

struct LinkRecord {
    NameField name;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, page = 0;
};

struct PageRecords {
    bool recordInside = false;       // the text offset at `record` could be read
    int32_t text = -1;
    std::vector<PictureRecord> pictures;
    bool picturesEnded = false;
    std::vector<LinkRecord> links;   // every record up to the end marker, also past the 40th
    bool linksEnded = false;         // false also when the pictures did not end: no links are read
};

// The records that lie whole inside the document, up to the first that does not.
void ReadPageRecords(const ByteView& doc, int32_t record, PageRecords* out);
