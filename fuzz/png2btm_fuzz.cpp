// png2btm and btm2png on bytes: any PNG read within its pixel bound, converted to a picture of
// exactly its size, and that picture back to RGBA with the same pixels opaque.
#include "fuzz/fuzz_support.h"
#include "tools/pictures/picture_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngImage image;
    std::string error;
    if (!DecodePng(data, size, &image, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels == 0 || pixels > PNG_MAX_PIXELS || image.pixels.size() != 4 * pixels) __builtin_trap();
    std::vector<uint8_t> btm = PngToBtm(image);
    if (btm.size() != 4 + 2 * pixels) __builtin_trap();
    PngImage back;
    if (!BtmToRgba(ByteView(btm.data(), btm.size()), &back, &error)) __builtin_trap();
    if (back.width != image.width || back.height != image.height) __builtin_trap();
    for (uint64_t k = 0; k < pixels; k++)
        if ((image.pixels[4 * k + 3] != 0) != (back.pixels[4 * k + 3] != 0)) __builtin_trap();
    return 0;
}
