// SPDX-License-Identifier: GPL-2.0-or-later
#include "ims/xm_check.h"

#include <cstring>

#include "ims/ims.h"

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr size_t kSignatureLength = sizeof kSignature - 1;
constexpr size_t kHeaderStart = 60;       // the header's size field
constexpr uint32_t kSampleHeader = 40;     // what FastTracker 2 reads for every sample

struct Reader {
    const uint8_t* data;
    uint64_t length;
    bool Has(uint64_t offset, uint64_t count) const { return offset <= length && count <= length - offset; }
    uint32_t U16(uint64_t offset) const { return data[offset] | data[offset + 1] << 8; }
    uint32_t U32(uint64_t offset) const {
        return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
               uint32_t(data[offset + 3]) << 24;
    }
};

}  // namespace

int XmCheck(const uint8_t* data, size_t length) {
    Reader r{data, length};
    if (!data || length < kSignatureLength || std::memcmp(data, kSignature, kSignatureLength) != 0)
        return kImsErrorNotXm;
    if (!r.Has(kHeaderStart, 20)) return kImsErrorDamaged;
    uint32_t version = r.U16(58);
    uint32_t headerSize = r.U32(kHeaderStart);
    if (headerSize < 20 || !r.Has(kHeaderStart, headerSize)) return kImsErrorDamaged;
    uint32_t channels = r.U16(68), patterns = r.U16(70), instruments = r.U16(72);
    if (channels == 0 || channels > 128 || patterns > 256 || instruments > 128) return kImsErrorDamaged;
    // Versions before 1.04 keep the instruments before the patterns; the parser judges those.
    if (version < 0x0104) return 0;

    uint64_t at = kHeaderStart + headerSize;
    for (uint32_t p = 0; p < patterns; ++p) {
        if (!r.Has(at, 9)) return kImsErrorDamaged;
        uint32_t headerLength = r.U32(at);
        uint32_t packed = r.U16(at + 7);
        if (headerLength < 9) return kImsErrorDamaged;
        at += uint64_t(headerLength) + packed;
        if (at > r.length) return kImsErrorDamaged;
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        if (!r.Has(at, 29)) return kImsErrorDamaged;
        uint32_t size = r.U32(at);
        uint32_t samples = r.U16(at + 27);
        uint32_t sampleHeader = kSampleHeader;
        if (samples) {
            if (!r.Has(at, 33)) return kImsErrorDamaged;
            if (samples > 16) return kImsErrorDamaged;
            if (r.U32(at + 29) > sampleHeader) sampleHeader = r.U32(at + 29);
        }
        if (size < 29) size = 29;
        at += size;
        uint64_t sampleBytes = 0;
        for (uint32_t s = 0; s < samples; ++s) {
            if (!r.Has(at, sampleHeader)) return kImsErrorDamaged;
            sampleBytes += r.U32(at);
            at += sampleHeader;
        }
        at += sampleBytes;
        if (at > r.length) return kImsErrorDamaged;
    }
    return 0;
}
