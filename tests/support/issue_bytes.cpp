#include "tests/support/issue_bytes.h"

#include <lzo/lzo1x.h>

namespace testsupport {

Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(255);
    return out;
}

Bytes BuildDocument(const std::string& title, int32_t pageCount, const std::vector<PageRec>& pages) {
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, pageCount);
    PutName(&doc, title, 80);
    size_t at = 88 + 8 * pages.size();
    std::vector<size_t> records;
    for (const PageRec& p : pages) {
        records.push_back(at);
        at += 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4 + p.text.size();
    }
    for (size_t k = 0; k < pages.size(); k++) {
        Put32(&doc, pages[k].number);
        Put32(&doc, static_cast<int32_t>(records[k]));
    }
    for (const PageRec& p : pages) {
        Put32(&doc, static_cast<int32_t>(doc.size() + 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4));
        for (const PicRec& r : p.pictures) {
            PutName(&doc, r.name);
            Put32(&doc, r.x);
            Put32(&doc, r.y);
            Put32(&doc, r.keyed);
        }
        Put32(&doc, -1);
        for (const LinkRec& l : p.links) {
            Put32(&doc, l.x1);
            Put32(&doc, l.y1);
            Put32(&doc, l.x2);
            Put32(&doc, l.y2);
            Put32(&doc, l.page);
            PutName(&doc, l.name);
        }
        Put32(&doc, -1);
        doc.insert(doc.end(), p.text.begin(), p.text.end());
    }
    return doc;
}

Bytes PictureBytes(int width, int height, const std::vector<uint16_t>& pixels) {
    Bytes out;
    Put16(&out, static_cast<uint16_t>(width));
    Put16(&out, static_cast<uint16_t>(height));
    for (uint16_t p : pixels) Put16(&out, p);
    return out;
}

Bytes SolidPicture(int width, int height, uint16_t colour) {
    int count = width * height > 0 ? width * height : 0;
    return PictureBytes(width, height, std::vector<uint16_t>(static_cast<size_t>(count), colour));
}

Bytes FontCells(int cells, const std::function<uint16_t(int cell)>& colour) {
    Bytes out;
    for (int i = 0; i < cells; i++) {
        uint16_t v = colour(i);
        for (int p = 0; p < 10 * 13; p++) Put16(&out, v);
    }
    return out;
}

Bytes InkedFont(int font, int cells) {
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
    for (const ArchiveRecord& e : entries) out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

Bytes Compress(const Bytes& in) {
    static bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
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
