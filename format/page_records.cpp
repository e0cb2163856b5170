/*
 * Reads one page's record into lists of pictures and links, stepping by fixed record sizes until
 * an end marker or the document's end. Links are reached only through the pictures' marker, and
 * every whole record is kept, without a limit on their number.
 */
#include "format/page_records.h"

namespace {

constexpr size_t kPictureRecord = 25, kLinkRecord = 33, kNameField = 13;
constexpr int32_t kEndMarker = -1;

}  // namespace

NameField ReadNameField(const ByteView& doc, size_t at) {
    NameField field;
    field.terminated = false;
    for (size_t k = 0; k < kNameField; k++) {
        uint8_t c = 0;
        // A read past the document's end leaves c at 0, so a name cut off there counts as
        // terminated. The 13th byte only decides terminated and is not added to the name.
        doc.U8(at + k, &c);
        if (c == 0) {
            field.terminated = true;
            break;
        }
        if (k < kNameField - 1) field.name += static_cast<char>(c);
    }
    return field;
}

void ReadPageRecords(const ByteView& doc, int32_t record, PageRecords* out) {
    if (record < 0 || !doc.I32(static_cast<size_t>(record), &out->text)) return;
    out->recordInside = true;
    size_t at = static_cast<size_t>(record) + 4;
    for (int32_t first; doc.I32(at, &first);) {
        // Checked before the record's length, since a marker may be the document's last 4 bytes.
        if (first == kEndMarker) {
            out->picturesEnded = true;
            at += 4;
            break;
        }
        if (!doc.Has(at, kPictureRecord)) break;
        PictureRecord picture;
        picture.name = ReadNameField(doc, at);
        doc.I32(at + 13, &picture.x);
        doc.I32(at + 17, &picture.y);
        doc.I32(at + 21, &picture.keyed);
        out->pictures.push_back(picture);
        at += kPictureRecord;
    }
    if (!out->picturesEnded) return;   // the reader then reads no links
    for (int32_t x1; doc.I32(at, &x1);) {
        if (x1 == kEndMarker) {
            out->linksEnded = true;
            break;
        }
        if (!doc.Has(at, kLinkRecord)) break;
        LinkRecord link;
        link.x1 = x1;
        doc.I32(at + 4, &link.y1);
        doc.I32(at + 8, &link.x2);
        doc.I32(at + 12, &link.y2);
        doc.I32(at + 16, &link.page);
        link.name = ReadNameField(doc, at + 20);
        out->links.push_back(link);
        at += kLinkRecord;
    }
}
