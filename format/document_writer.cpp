// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/document_writer.h"

namespace {

void PutI32(std::vector<uint8_t>* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

void PutField(std::vector<uint8_t>* out, const std::string& text, size_t width) {
    for (size_t k = 0; k < width; k++) out->push_back(k < text.size() ? static_cast<uint8_t>(text[k]) : 0);
}

// The record's bytes before its text.
size_t RecordBytes(const DocumentPage& page) {
    return 4 + DOC_PICTURE_BYTES * page.pictures.size() + 4 + DOC_LINK_BYTES * page.links.size() + 4;
}

}  // namespace

std::vector<uint8_t> WriteDocument(const std::string& title, int32_t pageCount,
                                   const std::vector<DocumentPage>& pages) {
    std::vector<uint8_t> doc;
    PutI32(&doc, 0);
    PutI32(&doc, pageCount);
    PutField(&doc, title, DOC_TITLE_BYTES);
    size_t at = DOC_PAGE_TABLE_AT + DOC_PAGE_ENTRY_BYTES * pages.size();
    for (const DocumentPage& page : pages) {
        PutI32(&doc, page.number);
        PutI32(&doc, static_cast<int32_t>(at));
        at += RecordBytes(page) + page.text.size();
    }
    for (const DocumentPage& page : pages) {
        PutI32(&doc, static_cast<int32_t>(doc.size() + RecordBytes(page)));
        for (const PictureRecord& p : page.pictures) {
            PutField(&doc, p.name.name, DOC_NAME_BYTES);
            PutI32(&doc, p.x);
            PutI32(&doc, p.y);
            PutI32(&doc, p.keyed);
        }
        PutI32(&doc, DOC_END_MARKER);
        for (const LinkRecord& l : page.links) {
            PutI32(&doc, l.x1);
            PutI32(&doc, l.y1);
            PutI32(&doc, l.x2);
            PutI32(&doc, l.y2);
            PutI32(&doc, l.page);
            PutField(&doc, l.name.name, DOC_NAME_BYTES);
        }
        PutI32(&doc, DOC_END_MARKER);
        doc.insert(doc.end(), page.text.begin(), page.text.end());
    }
    return doc;
}
