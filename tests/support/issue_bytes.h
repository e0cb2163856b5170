// SPDX-License-Identifier: GPL-2.0-or-later
// An issue's files built from a few records: documents (.jqa), pictures (.btm), font cells
// (.jqf) and resource archives.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/document_writer.h"
#include "format/font_cells.h"
#include "tests/support/bytes.h"

namespace testsupport {

using PicRec = PictureRecord;
using LinkRec = LinkRecord;
using PageRec = DocumentPage;

// The characters of `s` and the end code 255.
Bytes Text(const std::string& s);

// Header, page table, then each page's record (text offset, pictures, -1, links, -1) followed
// by its text as given.
inline Bytes BuildDocument(const std::string& title, int32_t pageCount, const std::vector<PageRec>& pages) {
    return WriteDocument(title, pageCount, pages);
}

// A picture: width, height, then the pixels as given.
Bytes PictureBytes(int width, int height, const std::vector<uint16_t>& pixels);
// A picture of one colour.
Bytes SolidPicture(int width, int height, uint16_t colour);

// `cells` font cells of 10 x 13 pixels, each of one colour: colour(cell).
Bytes FontCells(int cells, const std::function<uint16_t(int cell)>& colour);
// Cell i of font f is filled with Ink(f, i), except the space (cell 0), which is blank.
inline uint16_t Ink(int font, int cell) {
    return static_cast<uint16_t>(font << 12 | (cell + 1));
}
inline uint16_t InkOf(int font, uint8_t c) {
    return Ink(font, FontCell(c));
}
Bytes InkedFont(int font, int cells = 256);

// One directory record and its stored bytes; the records come first, then the bytes in order.
struct ArchiveRecord {
    std::string name;
    uint32_t flags;
    int32_t size;
    int32_t packedSize;
    Bytes stored;
};
Bytes BuildArchive(const std::vector<ArchiveRecord>& entries);
// `in` packed with LZO1X-1, as a packed entry stores it; empty when LZO cannot start.
Bytes Compress(const Bytes& in);
// An archive of whole files, each stored as it is or, when `compress`, packed with Compress().
struct ArchiveFile {
    std::string name;
    Bytes data;
    bool compress = false;
};
Bytes BuildArchive(const std::vector<ArchiveFile>& files);

}  // namespace testsupport
