// SPDX-License-Identifier: GPL-2.0-or-later
// The FastTracker 2 Extended Module (".xm") layout, as far as the kit's check, the writers and the
// reader's music control need it. All numbers are little-endian. The module header: the signature,
// the name, 0x1A, the tracker's name, the version, then from XM_HEADER_SIZE_AT a header of its own
// size (20 bytes of fields and 256 of orders in version 1.04). In version 1.04 the patterns follow,
// each a 9-byte header and its packed cells, then the instruments, each a header of its own size,
// the headers of its samples and their data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"

constexpr char XM_SIGNATURE[] = "Extended Module: ";
constexpr size_t XM_SIGNATURE_BYTES = sizeof XM_SIGNATURE - 1;   // 17, no NUL

// The module header's fields.
constexpr size_t XM_NAME_AT = 17, XM_NAME_BYTES = 20;
constexpr size_t XM_MARK_AT = 37;                  // 0x1A
constexpr uint8_t XM_MARK = 0x1A;
constexpr size_t XM_TRACKER_AT = 38, XM_TRACKER_BYTES = 20;
constexpr size_t XM_VERSION_AT = 58;
constexpr uint16_t XM_VERSION_104 = 0x0104;        // patterns before instruments
constexpr size_t XM_HEADER_SIZE_AT = 60;           // the header's size counts from here
constexpr size_t XM_SONG_LENGTH_AT = 64, XM_RESTART_AT = 66, XM_CHANNELS_AT = 68, XM_PATTERNS_AT = 70,
                 XM_INSTRUMENTS_AT = 72, XM_FLAGS_AT = 74, XM_TEMPO_AT = 76, XM_BPM_AT = 78, XM_ORDERS_AT = 80;
constexpr size_t XM_HEADER_FIELDS_BYTES = 20;      // size field to BPM: the least a header may hold
constexpr size_t XM_ORDERS = 256;
constexpr uint32_t XM_HEADER_SIZE_104 = XM_HEADER_FIELDS_BYTES + XM_ORDERS;   // 276
constexpr uint16_t XM_LINEAR_FREQUENCIES = 1;      // bit 0 of the flags
static_assert(XM_ORDERS_AT == XM_HEADER_SIZE_AT + XM_HEADER_FIELDS_BYTES);

// A pattern's header: its length, the packing type (0), the rows and the packed cells' bytes.
constexpr size_t XM_PATTERN_LENGTH_AT = 0, XM_PATTERN_PACKING_AT = 4, XM_PATTERN_ROWS_AT = 5,
                 XM_PATTERN_PACKED_AT = 7;
constexpr size_t XM_PATTERN_HEADER_BYTES = 9;

// An instrument's header: its size, the name, the type, the sample count; with samples, the
// sample header's size and the rest, 263 bytes in all as FastTracker 2 writes it.
constexpr size_t XM_INSTRUMENT_SIZE_AT = 0, XM_INSTRUMENT_NAME_AT = 4, XM_INSTRUMENT_NAME_BYTES = 22,
                 XM_INSTRUMENT_SAMPLES_AT = 27, XM_INSTRUMENT_SAMPLE_HEADER_AT = 29;
constexpr size_t XM_INSTRUMENT_BYTES = 29;              // without samples
constexpr size_t XM_INSTRUMENT_WITH_SAMPLES_BYTES = 33; // the least that names the sample header's size
constexpr uint32_t XM_INSTRUMENT_HEADER_BYTES = 263;
constexpr size_t XM_MOST_SAMPLES = 16;                  // per instrument

// A sample's header: its length in bytes first; 40 bytes as FastTracker 2 reads it.
constexpr size_t XM_SAMPLE_LENGTH_AT = 0;
constexpr uint32_t XM_SAMPLE_HEADER_BYTES = 40;

// The module header's fields, from the name to the orders.
struct XmHeader {
    std::string name;       // at most 20 bytes, zero-padded
    std::string tracker;    // at most 20 bytes, zero-padded (pad it yourself to pad with spaces)
    uint16_t version = XM_VERSION_104;
    uint32_t headerSize = XM_HEADER_SIZE_104;
    uint16_t songLength = 0, restart = 0, channels = 0, patterns = 0, instruments = 0;
    uint16_t flags = XM_LINEAR_FREQUENCIES;
    uint16_t tempo = 6;     // ticks per row
    uint16_t bpm = 125;
    std::vector<uint8_t> orders;   // at most 256, zero-padded
};

// Whether the bytes begin with the signature.
bool XmSigned(const ByteView& bytes);

// The header's fixed fields (the version, the header's size, song length to BPM); false when the
// signature is not there or the bytes end before the BPM. The name, tracker and orders are not read.
bool ReadXmHeader(const ByteView& bytes, XmHeader* out);

// Appends the module header: the signature, the fields and XM_ORDERS orders (60 + 276 bytes).
void WriteXmHeader(const XmHeader& header, std::vector<uint8_t>* out);

// Appends a pattern's 9-byte header.
void WriteXmPatternHeader(uint16_t rows, uint16_t packedBytes, std::vector<uint8_t>* out);
