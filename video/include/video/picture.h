// Picture: a 4-byte header (width, height) followed by width x height RGB565 pixels, row by row.
// The same bytes are a ".btm" resource, a run-time picture and the source of a sprite.
#pragma once
#include <cstddef>
#include <cstdint>

struct Picture {
    uint16_t width;
    uint16_t height;
    // width x height 16-bit pixels follow; 0 is the colour key of transparent sprites.
};
static_assert(sizeof(Picture) == 4);

inline uint16_t* PicturePixels(Picture* p) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(p) + 4);
}
inline const uint16_t* PicturePixels(const Picture* p) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(p) + 4);
}

// Size of the whole block: 4 + 2 x width x height.
inline size_t PictureBytes(int width, int height) {
    return 4 + 2 * static_cast<size_t>(width) * static_cast<size_t>(height);
}

// A picture with its header written and all pixels 0; nullptr when out of memory or when a
// side is outside 0..65535. Free with PictureFree.
Picture* PictureAlloc(int width, int height);
void PictureFree(Picture* p);
