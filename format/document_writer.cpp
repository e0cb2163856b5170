// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/document_writer.h"

#include <climits>

namespace {

void PutI32(std::vector<uint8_t>* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

void PutField(std::vector<uint8_t>* out, const std::string& text, size_t width) {
    for (size_t k = 0; k < width; k++) out->push_back(k < text.size() ? static_cast<uint8_t>(text[k]) : 0);
}

// A page's record: its text's offset, the pictures, an end marker, the links, an end marker.
void PutRecord(std::vector<uint8_t>* out, int32_t text, const std::vector<PictureRecord>& pictures,
               const std::vector<LinkRecord>& links) {
    PutI32(out, text);
    for (const PictureRecord& p : pictures) {
        PutField(out, p.name.name, DOC_NAME_BYTES);
        PutI32(out, p.x);
        PutI32(out, p.y);
        PutI32(out, p.keyed);
    }
    PutI32(out, DOC_END_MARKER);
    for (const LinkRecord& l : links) {
        PutI32(out, l.x1);
        PutI32(out, l.y1);
        PutI32(out, l.x2);
        PutI32(out, l.y2);
        PutI32(out, l.page);
        PutField(out, l.name.name, DOC_NAME_BYTES);
    }
    PutI32(out, DOC_END_MARKER);
}

// The record's bytes before its text.
size_t RecordBytes(size_t pictures, size_t links) {
    return 4 + DOC_PICTURE_BYTES * pictures + 4 + DOC_LINK_BYTES * links + 4;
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
        at += RecordBytes(page.pictures.size(), page.links.size()) + page.text.size();
    }
    for (const DocumentPage& page : pages) {
        const size_t text = doc.size() + RecordBytes(page.pictures.size(), page.links.size());
        PutRecord(&doc, static_cast<int32_t>(text), page.pictures, page.links);
        doc.insert(doc.end(), page.text.begin(), page.text.end());
    }
    return doc;
}

bool ReplacePageRecord(std::vector<uint8_t>* doc, int32_t page, const std::vector<PictureRecord>& pictures,
                       const std::vector<LinkRecord>& links) {
    ByteView view(doc->data(), doc->size());
    for (size_t at = DOC_PAGE_TABLE_AT; view.Has(at, DOC_PAGE_ENTRY_BYTES); at += DOC_PAGE_ENTRY_BYTES) {
        int32_t number = 0, record = 0, text = 0;
        view.I32(at, &number);
        if (number != page) continue;
        view.I32(at + 4, &record);
        if (record < 0 || !view.I32(size_t(record), &text) ||
            doc->size() + RecordBytes(pictures.size(), links.size()) > size_t(INT32_MAX))
            return false;
        const int32_t moved = static_cast<int32_t>(doc->size());
        PutRecord(doc, text, pictures, links);
        for (int k = 0; k < 4; k++) (*doc)[at + 4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(moved) >> (8 * k));
        return true;
    }
    return false;
}
