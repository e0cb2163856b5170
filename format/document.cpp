// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/document.h"

#include <cstring>

// Decodes a document held in memory: its page table, and each page's record with a list of
// pictures followed by a list of links. FindPageRecord or ReadPageTable gives a record's offset,
// and ReadPageRecords walks both lists from there. The record readers first check that a whole
// record is present and only then decode its fields. Text fields come out cut to their width and
// ended by a zero, with a flag telling whether the field had its own.
size_t ReadTextField(const ByteView& doc, size_t at, size_t width, char* out, bool* terminated) {
    std::memset(out, 0, width);
    size_t n = 0;
    bool ended = false;
    for (uint8_t c; n < width && doc.U8(at + n, &c); n++) {
        if (c == 0) {
            ended = true;
            break;
        }
        // The last byte of `out` is kept zero, whatever the field holds.
        if (n + 1 < width) out[n] = static_cast<char>(c);
    }
    if (terminated) *terminated = ended;
    // In a field of 8, eight nonzero bytes return 7 and unterminated; a document that ends after 3
    // returns 3 and unterminated. `width` must be at least 1.
    return n + 1 < width ? n : width - 1;
}

NameField ReadNameField(const ByteView& doc, size_t at) {
    char text[DOC_NAME_BYTES];
    NameField field;
    size_t n = ReadTextField(doc, at, DOC_NAME_BYTES, text, &field.terminated);
    field.name.assign(text, n);
    return field;
}

namespace {

// Whether a whole record of `bytes` bytes starts at `at`, or the list's end marker stands there.
RecordRead RecordAt(const ByteView& doc, size_t at, size_t bytes, int32_t* first) {
    if (!doc.I32(at, first)) return RECORD_CUT;
    // Tested before the length, because a marker at the very end of the document has no whole
    // record behind it.
    if (*first == DOC_END_MARKER) return RECORD_END;
    return doc.Has(at, bytes) ? RECORD_READ : RECORD_CUT;
}

}  // namespace

// Classifies a record without decoding it, for those past the number ReadPageRecords keeps.
RecordRead PictureRecordAt(const ByteView& doc, size_t at) {
    int32_t first;
    return RecordAt(doc, at, DOC_PICTURE_BYTES, &first);
}

RecordRead LinkRecordAt(const ByteView& doc, size_t at) {
    int32_t first;
    return RecordAt(doc, at, DOC_LINK_BYTES, &first);
}

RecordRead ReadPictureRecord(const ByteView& doc, size_t at, PictureRecord* out) {
    int32_t first;
    if (RecordRead read = RecordAt(doc, at, DOC_PICTURE_BYTES, &first); read != RECORD_READ) return read;
    // RecordAt has shown that the whole record is inside, so the results of these reads need no
    // test. Until here `out` is untouched.
    out->name = ReadNameField(doc, at + DOC_PICTURE_NAME_AT);
    doc.I32(at + DOC_PICTURE_X_AT, &out->x);
    doc.I32(at + DOC_PICTURE_Y_AT, &out->y);
    doc.I32(at + DOC_PICTURE_KEYED_AT, &out->keyed);
    return RECORD_READ;
}

RecordRead ReadLinkRecord(const ByteView& doc, size_t at, LinkRecord* out) {
    int32_t x1;
    if (RecordRead read = RecordAt(doc, at, DOC_LINK_BYTES, &x1); read != RECORD_READ) return read;
    // The first word is both x1 and the place of the end marker, so a link whose x1 equals
    // DOC_END_MARKER reads as the end of the list.
    out->x1 = x1;
    doc.I32(at + DOC_LINK_Y1_AT, &out->y1);
    doc.I32(at + DOC_LINK_X2_AT, &out->x2);
    doc.I32(at + DOC_LINK_Y2_AT, &out->y2);
    doc.I32(at + DOC_LINK_PAGE_AT, &out->page);
    out->name = ReadNameField(doc, at + DOC_LINK_NAME_AT);
    return RECORD_READ;
}

// `out` should come in fresh, since counts and lists are added to. How far the flags got tells
// where reading stopped: recordInside, then picturesEnded, then linksEnded.
void ReadPageRecords(const ByteView& doc, int32_t record, PageRecords* out) {
    if (record < 0 || !doc.I32(static_cast<size_t>(record) + DOC_RECORD_TEXT_AT, &out->text)) return;
    out->recordInside = true;
    size_t at = PagePicturesAt(record);
    // The count goes on past DOC_PICTURES while the list stops there, so two records too many show
    // in the count alone. The end marker is not counted.
    for (PictureRecord picture;; at += DOC_PICTURE_BYTES, out->pictureCount++) {
        RecordRead read = out->pictureCount < size_t(DOC_PICTURES) ? ReadPictureRecord(doc, at, &picture)
                                                                   : PictureRecordAt(doc, at);
        if (read == RECORD_CUT) return;   // the reader then reads no links
        if (read == RECORD_END) break;
        if (out->pictureCount < size_t(DOC_PICTURES)) out->pictures.push_back(picture);
    }
    out->picturesEnded = true;
    // The links start right after the marker, so they can be found only once the picture list has
    // ended.
    at += DOC_END_MARKER_BYTES;
    for (LinkRecord link;; at += DOC_LINK_BYTES, out->linkCount++) {
        RecordRead read = out->linkCount < size_t(DOC_LINKS) ? ReadLinkRecord(doc, at, &link) : LinkRecordAt(doc, at);
        if (read == RECORD_CUT) return;
        if (read == RECORD_END) break;
        if (out->linkCount < size_t(DOC_LINKS)) out->links.push_back(link);
    }
    out->linksEnded = true;
}

// Stops at the first entry that is not wholly inside, so a huge count costs no more than the
// document's length. A negative count gives an empty table.
std::vector<PageTableEntry> ReadPageTable(const ByteView& doc, int32_t count) {
    std::vector<PageTableEntry> table;
    for (int64_t k = 0; k < count; k++) {
        size_t at = DOC_PAGE_TABLE_AT + DOC_PAGE_ENTRY_BYTES * static_cast<size_t>(k);
        PageTableEntry entry;
        if (!doc.I32(at + DOC_ENTRY_PAGE_AT, &entry.number) || !doc.I32(at + DOC_ENTRY_RECORD_AT, &entry.record))
            break;
        table.push_back(entry);
    }
    return table;
}

bool FindPageRecord(const ByteView& doc, int32_t page, int32_t* record) {
    // Bounded by the end of the document, not by the page count. The first entry with the number
    // wins, and `record` is left alone if there is none.
    for (size_t at = DOC_PAGE_TABLE_AT; doc.Has(at, DOC_PAGE_ENTRY_BYTES); at += DOC_PAGE_ENTRY_BYTES) {
        int32_t number = 0;
        doc.I32(at + DOC_ENTRY_PAGE_AT, &number);
        if (number == page) return doc.I32(at + DOC_ENTRY_RECORD_AT, record);
    }
    return false;
}
