// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/issue_bytes.h"

#include <lzo/lzo1x.h>

#include "format/font_cells.h"
#include "format/page_text.h"

namespace testsupport {

// Builds an issue's files in memory, each returned as a byte vector. SolidPicture and InkedFont
// only choose colours and leave the layout to PictureBytes and FontCells. In the same way the
// ArchiveFile form of BuildArchive makes records, packing data with Compress where asked, and the
// ArchiveRecord form lays them out.
Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(TEXT_END);
    return out;
}

Bytes PictureBytes(int width, int height, const std::vector<uint16_t>& pixels) {
    Bytes out;
    Put16(&out, static_cast<uint16_t>(width));
    Put16(&out, static_cast<uint16_t>(height));
    for (uint16_t p : pixels) Put16(&out, p);
    return out;
}

Bytes SolidPicture(int width, int height, uint16_t colour) {
    // A product of zero or less gives no pixels, but the header still carries the sizes as given.
    int count = width * height > 0 ? width * height : 0;
    return PictureBytes(width, height, std::vector<uint16_t>(static_cast<size_t>(count), colour));
}

Bytes FontCells(int cells, const std::function<uint16_t(int cell)>& colour) {
    Bytes out;
    for (int i = 0; i < cells; i++) {
        uint16_t v = colour(i);
        for (int p = 0; p < GLYPH_WIDTH * GLYPH_HEIGHT; p++) Put16(&out, v);
    }
    return out;
}

Bytes InkedFont(int font, int cells) {
    // Cell 0 needs its own case because Ink(font, 0) is not 0; Ink(2, 5), for comparison, is
    // 0x2006.
    return FontCells(cells, [font](int i) { return i == 0 ? uint16_t(0) : Ink(font, i); });
}

Bytes BuildArchive(const std::vector<ArchiveRecord>& entries) {
    Bytes out;
    Put32(&out, static_cast<int32_t>(entries.size()));
    for (const ArchiveRecord& e : entries) {
        PutName(&out, e.name, 12);
        Put32(&out, static_cast<int32_t>(e.flags));
        Put32(&out, e.size);
        Put32(&out, e.packedSize);
    }
    // A second pass, since the whole directory comes before the first stored byte.
    for (const ArchiveRecord& e : entries) out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

Bytes Compress(const Bytes& in) {
    static bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // Data that does not compress grows, so the buffer is larger than the input: 1767 bytes for
    // 1600. The call sets length to the bytes written, and resize drops the rest.
    Bytes out(in.size() + in.size() / 16 + 64 + 3);
    lzo_uint length = out.size();
    lzo1x_1_compress(in.data(), in.size(), out.data(), &length, work.data());
    out.resize(length);
    return out;
}

Bytes BuildArchive(const std::vector<ArchiveFile>& files) {
    std::vector<ArchiveRecord> records;
    for (const ArchiveFile& f : files) {
        Bytes stored = f.compress ? Compress(f.data) : f.data;
        int32_t packed = f.compress ? static_cast<int32_t>(stored.size()) : 0;
        records.push_back({f.name, f.compress ? 1u : 0u, static_cast<int32_t>(f.data.size()), packed, stored});
    }
    return BuildArchive(records);
}

}  // namespace testsupport
