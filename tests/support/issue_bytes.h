// An issue's files built from a few records: documents (.jqa), pictures (.btm), font cells
// (.jqf) and resource archives.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace testsupport {

struct PicRec {
    std::string name;
    int32_t x, y, keyed;
};
struct LinkRec {
    int32_t x1, y1, x2, y2, page;
    std::string name;
};
struct PageRec {
    int32_t number;
    Bytes text;
    std::vector<PicRec> pictures;
    std::vector<LinkRec> links;
};

// The characters of `s` and the end code 255.
Bytes Text(const std::string& s);

// Header, page table, then each page's record (text offset, pictures, -1, links, -1) followed
// by its text as given.
Bytes BuildDocument(const std::string& title, int32_t pageCount, const std::vector<PageRec>& pages);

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
    return Ink(font, (c - 32) & 255);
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
