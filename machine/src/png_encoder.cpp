// SPDX-License-Identifier: GPL-2.0-or-later
// PNG chunks, a zlib stream of stored blocks, and the two checksums they need.
#include "png_encoder.h"

#include <algorithm>
#include <array>

namespace machine {
namespace {

// Builds a complete PNG in memory. EncodePng lays the pixels out as rows of raw bytes, wraps them
// in a zlib stream that copies instead of compressing, and passes each part to Chunk, which frames
// it with length, type and checksum. The two checksums cover different bytes: Adler32 the raw rows
// before they are cut into blocks, Crc32 each chunk's type and data as they stand in the file.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // An entry is one byte value after eight single-bit steps, so the loop below can take
            // a whole byte at a time.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* bytes, size_t count) {
    uint32_t a = 1, b = 0;
    while (count > 0) {
        size_t n = std::min<size_t>(count, 5552);   // the most that cannot overflow b
        count -= n;
        for (; n > 0; --n) {
            a += *bytes++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

void Be32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    Be32(out, uint32_t(data.size()));
    // Marked after the length is written: the CRC covers type and data, not the length field.
    size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    Be32(out, Crc32(out->data() + start, out->size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height) {
    // The image data: each row a filter byte (0, none) and its RGB bytes.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (const uint32_t* p = pixels + size_t(y) * width; p < pixels + size_t(y + 1) * width; ++p) {
            raw.push_back(uint8_t(*p >> 16));
            raw.push_back(uint8_t(*p >> 8));
            raw.push_back(uint8_t(*p));
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    size_t done = 0;
    // A stored block holds at most 65535 bytes: 640 x 480 gives 922080 raw bytes, so 14 full
    // blocks and a last one of 4590. The test comes at the end so that empty data still gets its
    // final block.
    do {
        size_t n = std::min<size_t>(raw.size() - done, 65535);
        bool last = done + n == raw.size();
        zlib.push_back(last ? 1 : 0);
        // Low byte first here, unlike the fields Be32 writes.
        zlib.push_back(uint8_t(n));
        zlib.push_back(uint8_t(n >> 8));
        zlib.push_back(uint8_t(~n));
        zlib.push_back(uint8_t(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + long(done), raw.begin() + long(done + n));
        done += n;
    } while (done < raw.size());
    Be32(&zlib, Adler32(raw.data(), raw.size()));

    std::vector<uint8_t> header;
    Be32(&header, uint32_t(width));
    Be32(&header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, filter set 0, no interlace
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    Chunk(&out, "IHDR", header);
    Chunk(&out, "IDAT", zlib);
    Chunk(&out, "IEND", {});
    return out;
}

}  // namespace machine
