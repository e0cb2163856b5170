// SPDX-License-Identifier: GPL-2.0-or-later
#include "ims/xm_check.h"

#include "format/xm.h"
#include "ims/ims.h"

// Tests the signature first, so a foreign file is reported as not XM and later failures as damage.
// Then `at` moves from part to part, and each header is checked to lie inside the file before its
// fields are read.
int XmCheck(const uint8_t* data, size_t length) {
    const ByteView r(data, data ? length : 0);
    XmHeader header;
    if (!XmSigned(r)) return IMS_ERROR_NOT_XM;
    if (!ReadXmHeader(r, &header)) return IMS_ERROR_DAMAGED;
    const uint32_t headerSize = header.headerSize;
    if (headerSize < XM_HEADER_FIELDS_BYTES || !r.Has(XM_HEADER_SIZE_AT, headerSize)) return IMS_ERROR_DAMAGED;
    const uint32_t channels = header.channels, patterns = header.patterns, instruments = header.instruments;
    if (channels == 0 || channels > 128 || patterns > 256 || instruments > 128) return IMS_ERROR_DAMAGED;
    // Versions before 1.04 keep the instruments before the patterns; the parser judges those.
    if (header.version < XM_VERSION_104) return 0;

    // The stated header size counts from its own field, not from the start of the file. The offset
    // has 64 bits because the file's 32-bit lengths could wrap a smaller sum back into range.
    uint64_t at = XM_HEADER_SIZE_AT + uint64_t(headerSize);
    for (uint32_t p = 0; p < patterns; ++p) {
        if (!r.Has(at, XM_PATTERN_HEADER_BYTES)) return IMS_ERROR_DAMAGED;
        uint32_t headerLength = 0;
        uint16_t packed = 0;
        r.U32(at + XM_PATTERN_LENGTH_AT, &headerLength);
        r.U16(at + XM_PATTERN_PACKED_AT, &packed);
        if (headerLength < XM_PATTERN_HEADER_BYTES) return IMS_ERROR_DAMAGED;
        at += uint64_t(headerLength) + packed;
        // Ending exactly at the file's size is fine.
        if (at > r.Size()) return IMS_ERROR_DAMAGED;
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        if (!r.Has(at, XM_INSTRUMENT_BYTES)) return IMS_ERROR_DAMAGED;
        uint32_t size = 0;
        uint16_t samples = 0;
        r.U32(at + XM_INSTRUMENT_SIZE_AT, &size);
        r.U16(at + XM_INSTRUMENT_SAMPLES_AT, &samples);
        // What FastTracker 2 reads for every sample, or more when the instrument says so.
        uint32_t sampleHeader = XM_SAMPLE_HEADER_BYTES;
        // The sample header size is read just for instruments that have samples, as the longer
        // header is required only then.
        if (samples) {
            if (!r.Has(at, XM_INSTRUMENT_WITH_SAMPLES_BYTES)) return IMS_ERROR_DAMAGED;
            if (samples > XM_MOST_SAMPLES) return IMS_ERROR_DAMAGED;
            uint32_t named = 0;
            r.U32(at + XM_INSTRUMENT_SAMPLE_HEADER_AT, &named);
            if (named > sampleHeader) sampleHeader = named;
        }
        // A smaller stated size still moves past the fixed part read above.
        if (size < XM_INSTRUMENT_BYTES) size = XM_INSTRUMENT_BYTES;
        at += size;
        // An instrument's sample headers stand together, before the sample data, so the lengths
        // are summed and skipped afterwards. Two 40-byte headers with lengths 1000 and 500 move
        // `at` by 80, then by 1500.
        uint64_t sampleBytes = 0;
        for (uint32_t s = 0; s < samples; ++s) {
            if (!r.Has(at, sampleHeader)) return IMS_ERROR_DAMAGED;
            uint32_t sampleLength = 0;
            r.U32(at + XM_SAMPLE_LENGTH_AT, &sampleLength);
            sampleBytes += sampleLength;
            at += sampleHeader;
        }
        at += sampleBytes;
        if (at > r.Size()) return IMS_ERROR_DAMAGED;
    }
    return 0;
}
