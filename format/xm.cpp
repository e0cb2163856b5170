// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/xm.h"

#include <cstring>

namespace {

// Encodes and decodes the fixed blocks of an XM module: the file header and the header in front of
// each pattern. Both writers fill a zeroed local block at named offsets, low byte first through
// the two number helpers, then append it whole, so what the caller's vector already holds stays in
// place. The reader checks the signature before it takes any field.
void Put16(uint8_t* at, unsigned v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}
// A text in its field of `width` bytes, cut to it; the rest of the field stays zero.
void PutText(uint8_t* at, const std::string& text, size_t width) {
    std::memcpy(at, text.data(), text.size() < width ? text.size() : width);
}

}  // namespace

bool XmSigned(const ByteView& bytes) {
    return bytes.Has(0, XM_SIGNATURE_BYTES) && std::memcmp(bytes.Data(), XM_SIGNATURE, XM_SIGNATURE_BYTES) == 0;
}

// On failure out is left untouched. On success it is replaced whole, and only numbers are read, so
// its name, tracker and orders become those of a fresh XmHeader.
bool ReadXmHeader(const ByteView& bytes, XmHeader* out) {
    if (!XmSigned(bytes) || !bytes.Has(XM_HEADER_SIZE_AT, XM_HEADER_FIELDS_BYTES)) return false;
    XmHeader h;
    bytes.U16(XM_VERSION_AT, &h.version);
    bytes.U32(XM_HEADER_SIZE_AT, &h.headerSize);
    bytes.U16(XM_SONG_LENGTH_AT, &h.songLength);
    bytes.U16(XM_RESTART_AT, &h.restart);
    bytes.U16(XM_CHANNELS_AT, &h.channels);
    bytes.U16(XM_PATTERNS_AT, &h.patterns);
    bytes.U16(XM_INSTRUMENTS_AT, &h.instruments);
    bytes.U16(XM_FLAGS_AT, &h.flags);
    bytes.U16(XM_TEMPO_AT, &h.tempo);
    bytes.U16(XM_BPM_AT, &h.bpm);
    *out = h;
    return true;
}

void WriteXmHeader(const XmHeader& h, std::vector<uint8_t>* out) {
    uint8_t b[XM_ORDERS_AT + XM_ORDERS] = {};
    std::memcpy(b, XM_SIGNATURE, XM_SIGNATURE_BYTES);
    PutText(b + XM_NAME_AT, h.name, XM_NAME_BYTES);
    b[XM_MARK_AT] = XM_MARK;
    PutText(b + XM_TRACKER_AT, h.tracker, XM_TRACKER_BYTES);
    Put16(b + XM_VERSION_AT, h.version);
    Put32(b + XM_HEADER_SIZE_AT, h.headerSize);
    Put16(b + XM_SONG_LENGTH_AT, h.songLength);
    Put16(b + XM_RESTART_AT, h.restart);
    Put16(b + XM_CHANNELS_AT, h.channels);
    Put16(b + XM_PATTERNS_AT, h.patterns);
    Put16(b + XM_INSTRUMENTS_AT, h.instruments);
    Put16(b + XM_FLAGS_AT, h.flags);
    Put16(b + XM_TEMPO_AT, h.tempo);
    Put16(b + XM_BPM_AT, h.bpm);
    // Orders past the table's capacity are dropped; a shorter list leaves the rest of the table
    // zero.
    for (size_t i = 0; i < XM_ORDERS && i < h.orders.size(); ++i) b[XM_ORDERS_AT + i] = h.orders[i];
    out->insert(out->end(), b, b + sizeof b);
}

// packedBytes must be the size of the cell data appended next, since a reader steps to the
// following pattern by it.
void WriteXmPatternHeader(uint16_t rows, uint16_t packedBytes, std::vector<uint8_t>* out) {
    uint8_t b[XM_PATTERN_HEADER_BYTES] = {};
    Put32(b + XM_PATTERN_LENGTH_AT, XM_PATTERN_HEADER_BYTES);
    b[XM_PATTERN_PACKING_AT] = 0;
    Put16(b + XM_PATTERN_ROWS_AT, rows);
    Put16(b + XM_PATTERN_PACKED_AT, packedBytes);
    out->insert(out->end(), b, b + sizeof b);
}
