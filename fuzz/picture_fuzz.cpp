// SPDX-License-Identifier: GPL-2.0-or-later
// A picture as a sprite: added, moved, faded through CTransparent and composed by Present, at
// positions and layers taken from the input, on a display set up once.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "video/transparent.h"
#include "video/video.h"

namespace {
CVideo* g_video = nullptr;
const Picture* g_ground = nullptr;

int32_t Signed16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    g_video = new CVideo;
    if (g_video->Init() != 1) std::abort();
    // A full-screen opaque ground, as the panel is; the picture under test lies over it.
    static fuzz::Bytes ground = fuzz::BuildPicture(640, 480, 0x0841);
    g_ground = reinterpret_cast<const Picture*>(ground.data());
    return 0;
}

// Input: x, y, a second x and y (16-bit each), layer, flags, fade level, then the ".btm" bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kParams = 11;
    if (size < kParams + 4) return 0;
    const uint8_t* btm = data + kParams;
    size_t length = size - kParams;
    uint16_t width = static_cast<uint16_t>(btm[0] | btm[1] << 8);
    uint16_t height = static_cast<uint16_t>(btm[2] | btm[3] << 8);
    // The reader shows an entry only when it holds every pixel its header claims.
    if (length < PictureBytes(width, height)) return 0;

    // An exact-size copy, so that a read past the pixels is caught.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(PictureBytes(width, height)));
    std::memcpy(copy, btm, PictureBytes(width, height));
    const Picture* picture = reinterpret_cast<const Picture*>(copy);

    int32_t x = Signed16(data), y = Signed16(data + 2), x2 = Signed16(data + 4), y2 = Signed16(data + 6);
    int32_t layer = static_cast<int8_t>(data[8]);
    uint32_t flags = data[9] & 3;
    int level = static_cast<int8_t>(data[10]);

    CVideo& video = *g_video;
    SpriteId ground = video.AddCentered(g_ground, SPRITE_VISIBLE);
    SpriteId sprite = video.AddSprite(picture, x, y, layer, flags);
    video.Present();
    video.MoveSprite(sprite, x2, y2);
    video.ShowSprite(sprite);
    video.Present();

    CTransparent fade;
    fade.SetSource(picture);
    fade.SetLevel(level);
    SpriteId faded = video.AddSprite(fade.GetPicture(), x2, y, layer + 1, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    SpriteId centered = video.AddCentered(picture, SPRITE_VISIBLE | (flags & SPRITE_TRANSPARENT));
    video.Present();
    fade.SetLevel(level + 3);
    SpriteState state = video.GetSprite(faded);
    video.SetSprite(faded, state);
    video.HideSprite(sprite);
    video.Present();

    for (SpriteId id : {centered, faded, sprite, ground}) video.RemoveSprite(id);
    video.Present();
    if (video.spriteCount != 0) __builtin_trap();
    fade.Release();
    std::free(copy);
    return 0;
}
