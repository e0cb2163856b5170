// SPDX-License-Identifier: GPL-2.0-or-later
// Picture: the program's image, one block of a 4-byte header (width, height) and width x height
// RGB565 pixels, row by row (format/picture.h). The same bytes are a ".btm" resource, a run-time
// picture and the source of a sprite.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/picture.h"

struct Picture {
    uint16_t width;
    uint16_t height;
    // width x height 16-bit pixels follow; 0 is the colour key of transparent sprites.
};
static_assert(sizeof(Picture) == PICTURE_HEADER_BYTES);
static_assert(offsetof(Picture, width) == PICTURE_WIDTH_AT && offsetof(Picture, height) == PICTURE_HEIGHT_AT);

inline uint16_t* PicturePixels(Picture* p) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(p) + PICTURE_HEADER_BYTES);
}
inline const uint16_t* PicturePixels(const Picture* p) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(p) + PICTURE_HEADER_BYTES);
}

// A picture with its header written and all pixels 0; nullptr when out of memory or when a
// side is outside 0..65535. Free with PictureFree.
Picture* PictureAlloc(int width, int height);
void PictureFree(Picture* p);

// A ".btm" resource's bytes as the Picture they are, when they hold the header and every pixel
// it claims; nullptr otherwise, which a sprite draws as nothing.
const Picture* PictureOfBytes(const uint8_t* bytes, size_t length);

// One row of `count` pixels; keyed: pixels of 0 are not copied, and leave what is there.
void CopyPixelRow(uint16_t* dst, const uint16_t* src, int32_t count, bool keyed);

// Copies `rows` rows of `width` pixels, rows `pitch` pixels apart, onto `target` with the first
// pixel at column x, row y, clipped to the target's edges. Keyed: pixels of 0 are not copied.
// Inline, so that a glyph's rows, whole inside the target, are moves of a known size.
inline void PictureBlit(Picture* target, int64_t x, int64_t y, const uint16_t* pixels, int32_t width, int32_t rows,
                        size_t pitch, bool keyed) {
    if (!target || !pixels) return;
    const int64_t w = target->width, h = target->height;
    const int64_t c0 = x < 0 ? -x : 0, c1 = x + width > w ? w - x : width;
    const int64_t r0 = y < 0 ? -y : 0, r1 = y + rows > h ? h - y : rows;
    if (c0 >= c1) return;
    uint16_t* to = PicturePixels(target) + (y + r0) * w + x + c0;
    const uint16_t* from = pixels + size_t(r0) * pitch + size_t(c0);
    const bool whole = c0 == 0 && c1 == width;
    for (int64_t r = r0; r < r1; r++, to += w, from += pitch) {
        if (keyed)
            CopyPixelRow(to, from, int32_t(c1 - c0), true);
        else if (whole)
            std::memcpy(to, from, size_t(width) * 2);
        else
            std::memcpy(to, from, size_t(c1 - c0) * 2);
    }
}

// The row copies that skip key pixels, for tests: every one this CPU can run, the one
// CopyPixelRow uses first, the plain loop last.
struct KeyedRowCopy {
    const char* name;
    void (*copy)(uint16_t* dst, const uint16_t* src, int32_t count);
};
int KeyedRowCopies(const KeyedRowCopy** list);
