// SPDX-License-Identifier: GPL-2.0-or-later
// png2btm and btm2png on bytes: any PNG read within its pixel bound, refused without a background
// exactly when it has partial alpha, converted over one to a picture of exactly its size, and that
// picture back to RGBA with the same pixels opaque. The chunks' CRCs are set right first, so that
// mutations reach past libpng's checksum test.
#include <zlib.h>

#include "fuzz/fuzz_support.h"
#include "tools/pictures/picture_convert.h"

namespace {

void FixCrcs(std::vector<uint8_t>* png) {
    for (size_t at = 8; at + 12 <= png->size();) {
        const uint8_t* p = png->data() + at;
        uint64_t length = uint64_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (length > png->size() - at - 12) return;
        uint32_t crc = uint32_t(crc32(0, p + 4, uInt(4 + length)));
        uint8_t* out = png->data() + at + 8 + length;
        for (int k = 0; k < 4; k++) out[k] = uint8_t(crc >> (24 - 8 * k));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    FixCrcs(&png);
    PngImage image;
    std::string error;
    if (!DecodePng(png.data(), png.size(), &image, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels == 0 || pixels > PNG_MAX_PIXELS || image.pixels.size() != 4 * pixels) __builtin_trap();
    // Without a background, partial alpha is refused; over one (dithered) every image converts.
    bool partial = false;
    for (uint64_t k = 0; k < pixels && !partial; k++) {
        const uint8_t alpha = image.pixels[4 * k + 3];
        partial = alpha != 0 && alpha != 255;
    }
    std::vector<uint8_t> btm;
    if (PictureFromPng(image, PictureOptions(), &btm, &error) == partial) __builtin_trap();
    PictureOptions blended;
    blended.haveBackground = blended.dither = true;
    blended.background[2] = 0x18;
    if (!PictureFromPng(image, blended, &btm, &error)) __builtin_trap();
    if (btm.size() != 4 + 2 * pixels) __builtin_trap();
    PngImage back;
    if (!BtmToRgba(ByteView(btm.data(), btm.size()), &back, &error)) __builtin_trap();
    if (back.width != image.width || back.height != image.height) __builtin_trap();
    for (uint64_t k = 0; k < pixels; k++)
        if ((image.pixels[4 * k + 3] != 0) != (back.pixels[4 * k + 3] != 0)) __builtin_trap();
    return 0;
}
