// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/document_writer.h"

#include <climits>

namespace {

// Appends `bytes` zero bytes and returns where they begin.
size_t Grow(std::vector<uint8_t>* out, size_t bytes) {
    // Callers keep offsets, not pointers, because the resize may move the bytes.
    size_t at = out->size();
    out->resize(at + bytes, 0);
    return at;
}

void PutI32(std::vector<uint8_t>* out, size_t at, int32_t v) {
    // The bytes must already exist. The unsigned cast makes the shift well defined for negatives:
    // -2 becomes FE FF FF FF.
    for (int k = 0; k < 4; k++) (*out)[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// A text in its field of `width` bytes, cut to it; the rest of the field stays zero.
void PutField(std::vector<uint8_t>* out, size_t at, const std::string& text, size_t width) {
    // A text of `width` bytes or more leaves no zero in the field; ReadTextField then reports it
    // unterminated and drops the last byte.
    for (size_t k = 0; k < width && k < text.size(); k++) (*out)[at + k] = static_cast<uint8_t>(text[k]);
}

// The record's bytes before its text.
size_t RecordBytes(size_t pictures, size_t links) {
    // Must equal what PutRecord appends, markers included, since WriteDocument places records and
    // texts by this sum before they are written.
    return DOC_RECORD_PICTURES_AT + DOC_PICTURE_BYTES * pictures + DOC_END_MARKER_BYTES + DOC_LINK_BYTES * links +
           DOC_END_MARKER_BYTES;
}

// A page's record at the end of `doc`: its text's offset, the pictures, an end marker, the links,
// an end marker.
void PutRecord(std::vector<uint8_t>* doc, int32_t text, const std::vector<PictureRecord>& pictures,
               const std::vector<LinkRecord>& links) {
    size_t at = Grow(doc, DOC_RECORD_PICTURES_AT);
    PutI32(doc, at + DOC_RECORD_TEXT_AT, text);
    for (const PictureRecord& p : pictures) {
        size_t r = Grow(doc, DOC_PICTURE_BYTES);
        PutField(doc, r + DOC_PICTURE_NAME_AT, p.name.name, DOC_NAME_BYTES);
        PutI32(doc, r + DOC_PICTURE_X_AT, p.x);
        PutI32(doc, r + DOC_PICTURE_Y_AT, p.y);
        PutI32(doc, r + DOC_PICTURE_KEYED_AT, p.keyed);
    }
    // Written even after an empty list, since readers find the links by passing this marker.
    PutI32(doc, Grow(doc, DOC_END_MARKER_BYTES), DOC_END_MARKER);
    for (const LinkRecord& l : links) {
        size_t r = Grow(doc, DOC_LINK_BYTES);
        // This word stands where a reader looks for the end marker, so x1 must not be
        // DOC_END_MARKER.
        PutI32(doc, r + DOC_LINK_X1_AT, l.x1);
        PutI32(doc, r + DOC_LINK_Y1_AT, l.y1);
        PutI32(doc, r + DOC_LINK_X2_AT, l.x2);
        PutI32(doc, r + DOC_LINK_Y2_AT, l.y2);
        PutI32(doc, r + DOC_LINK_PAGE_AT, l.page);
        PutField(doc, r + DOC_LINK_NAME_AT, l.name.name, DOC_NAME_BYTES);
    }
    PutI32(doc, Grow(doc, DOC_END_MARKER_BYTES), DOC_END_MARKER);
}

}  // namespace

// Works in two passes: the first fills the page table with offsets computed in advance, the second
// appends each record and its text in the same order. `pageCount` is stored as given and need not
// equal the number of pages passed.
std::vector<uint8_t> WriteDocument(const std::string& title, int32_t pageCount,
                                   const std::vector<DocumentPage>& pages) {
    std::vector<uint8_t> doc(DOC_PAGE_TABLE_AT + DOC_PAGE_ENTRY_BYTES * pages.size(), 0);
    PutI32(&doc, DOC_FIRST_WORD_AT, 0);
    PutI32(&doc, DOC_PAGE_COUNT_AT, pageCount);
    PutField(&doc, DOC_TITLE_AT, title, DOC_TITLE_BYTES);
    size_t record = doc.size();
    for (size_t k = 0; k < pages.size(); k++) {
        size_t entry = DOC_PAGE_TABLE_AT + DOC_PAGE_ENTRY_BYTES * k;
        PutI32(&doc, entry + DOC_ENTRY_PAGE_AT, pages[k].number);
        PutI32(&doc, entry + DOC_ENTRY_RECORD_AT, static_cast<int32_t>(record));
        // A page of 100 record bytes and 20 of text puts the next record 120 further on.
        record += RecordBytes(pages[k].pictures.size(), pages[k].links.size()) + pages[k].text.size();
    }
    for (const DocumentPage& page : pages) {
        // An offset from the start of the document, taken before PutRecord grows it: the text
        // follows directly after its record.
        const size_t text = doc.size() + RecordBytes(page.pictures.size(), page.links.size());
        PutRecord(&doc, static_cast<int32_t>(text), page.pictures, page.links);
        doc.insert(doc.end(), page.text.begin(), page.text.end());
    }
    return doc;
}

// Appends the new record and points the page's table entry at it. The page's text stays where it
// is and is shared through its old offset; the old record's bytes remain, so each replacement
// makes the document longer.
bool ReplacePageRecord(std::vector<uint8_t>* doc, int32_t page, const std::vector<PictureRecord>& pictures,
                       const std::vector<LinkRecord>& links) {
    // Looks into the vector's present storage, which PutRecord may move, so nothing may be read
    // through it after that call.
    ByteView view(doc->data(), doc->size());
    for (size_t at = DOC_PAGE_TABLE_AT; view.Has(at, DOC_PAGE_ENTRY_BYTES); at += DOC_PAGE_ENTRY_BYTES) {
        int32_t number = 0, record = 0, text = 0;
        view.I32(at + DOC_ENTRY_PAGE_AT, &number);
        // With duplicate numbers only the first entry is changed, the one FindPageRecord also
        // picks.
        if (number != page) continue;
        view.I32(at + DOC_ENTRY_RECORD_AT, &record);
        // All the checks come before the first write, so a false result leaves the document as it
        // was. The size limit keeps offsets within 32 signed bits.
        if (record < 0 || !view.I32(size_t(record) + DOC_RECORD_TEXT_AT, &text) ||
            doc->size() + RecordBytes(pictures.size(), links.size()) > size_t(INT32_MAX))
            return false;
        const int32_t moved = static_cast<int32_t>(doc->size());
        PutRecord(doc, text, pictures, links);
        PutI32(doc, at + DOC_ENTRY_RECORD_AT, moved);
        return true;
    }
    return false;
}
