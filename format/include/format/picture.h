// SPDX-License-Identifier: GPL-2.0-or-later
// The picture (".btm") layout: a 4-byte header, the width then the height as unsigned 16-bit
// numbers, then width x height 16-bit RGB565 pixels, rows top first, each left to right, with no
// padding. There is no magic number or palette; pixel 0 is the colour key of keyed drawing. The
// same bytes are a resource, a picture drawn at run time and the source of a sprite.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_view.h"

constexpr size_t PICTURE_WIDTH_AT = 0, PICTURE_HEIGHT_AT = 2;
constexpr size_t PICTURE_HEADER_BYTES = 4;   // where the pixels begin
constexpr size_t PICTURE_PIXEL_BYTES = 2;

struct PictureHeader {
    uint16_t width = 0;
    uint16_t height = 0;
};

// The whole block of a picture of this size: 4 + 2 x width x height bytes.
constexpr size_t PictureBytes(int width, int height) {
    return PICTURE_HEADER_BYTES + PICTURE_PIXEL_BYTES * static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The offset of the pixel at column x, row y of a picture `width` pixels wide.
constexpr size_t PicturePixelAt(size_t width, size_t x, size_t y) {
    return PICTURE_HEADER_BYTES + PICTURE_PIXEL_BYTES * (y * width + x);
}

// The header; false when the bytes are shorter than it.
inline bool ReadPictureHeader(const ByteView& bytes, PictureHeader* out) {
    PictureHeader header;
    if (!bytes.U16(PICTURE_WIDTH_AT, &header.width) || !bytes.U16(PICTURE_HEIGHT_AT, &header.height)) return false;
    *out = header;
    return true;
}

// Whether the bytes are exactly the block their header gives.
inline bool PictureWhole(const ByteView& bytes, const PictureHeader& header) {
    return bytes.Size() == PictureBytes(header.width, header.height);
}

// The whole rows of pixels the bytes hold, at most the header's height: a picture cut short is
// drawn as far as its rows reach.
inline size_t PictureRowsHeld(const ByteView& bytes, const PictureHeader& header) {
    if (header.width == 0 || bytes.Size() < PICTURE_HEADER_BYTES) return 0;
    size_t rows = (bytes.Size() - PICTURE_HEADER_BYTES) / (PICTURE_PIXEL_BYTES * header.width);
    return rows < header.height ? rows : header.height;
}

// The header's four bytes, little-endian.
inline void WritePictureHeader(const PictureHeader& header, uint8_t out[PICTURE_HEADER_BYTES]) {
    out[PICTURE_WIDTH_AT] = static_cast<uint8_t>(header.width);
    out[PICTURE_WIDTH_AT + 1] = static_cast<uint8_t>(header.width >> 8);
    out[PICTURE_HEIGHT_AT] = static_cast<uint8_t>(header.height);
    out[PICTURE_HEIGHT_AT + 1] = static_cast<uint8_t>(header.height >> 8);
}
