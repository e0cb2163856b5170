// png2btm and btm2png: pictures between PNG files and the reader's .btm blocks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/commands.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/picture_convert.h"
#include "tools/pictures/rgb565.h"

std::vector<uint8_t> PngToBtm(const PngImage& image) {
    std::vector<uint8_t> btm(4 + size_t(2) * image.width * image.height);
    btm[0] = uint8_t(image.width);
    btm[1] = uint8_t(image.width >> 8);
    btm[2] = uint8_t(image.height);
    btm[3] = uint8_t(image.height >> 8);
    const uint8_t* p = image.pixels.data();
    uint8_t* q = btm.data() + 4;
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i, p += 4, q += 2) {
        uint16_t pixel = p[3] == 0 ? 0 : InkRgb565(p[0], p[1], p[2]);
        q[0] = uint8_t(pixel);
        q[1] = uint8_t(pixel >> 8);
    }
    return btm;
}

bool BtmToRgba(ByteView btm, PngImage* out, std::string* why) {
    uint16_t width = 0, height = 0;
    if (!btm.U16(0, &width) || !btm.U16(2, &height)) {
        *why = std::to_string(btm.Size()) + " bytes, shorter than the 4-byte header";
        return false;
    }
    size_t expected = 4 + size_t(2) * width * height;
    if (btm.Size() != expected) {
        *why = "length " + std::to_string(btm.Size()) + " does not match 4 + 2 x " + std::to_string(width) + " x " +
               std::to_string(height) + " = " + std::to_string(expected);
        return false;
    }
    if (width == 0 || height == 0) {
        *why = "an empty picture (" + std::to_string(width) + " x " + std::to_string(height) + ") has no PNG form";
        return false;
    }
    if (uint64_t(width) * height > PNG_MAX_PIXELS) {
        *why = std::to_string(width) + " x " + std::to_string(height) + " is more than " +
               std::to_string(PNG_MAX_PIXELS) + " pixels";
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(4) * width * height, 0);
    uint8_t* q = out->pixels.data();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, q += 4) {
        uint16_t pixel = 0;
        btm.U16(4 + 2 * i, &pixel);   // inside: the length was checked above
        WidenRgb565(pixel, q);
        q[3] = pixel == 0 ? 0 : 255;
    }
    return true;
}

namespace {

int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "jqtool %s: %s\n", command, message.c_str());
    return 1;
}

bool AsksHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

}  // namespace

int CmdPng2Btm(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "png2btm";
    if (AsksHelp(argc, argv)) {
        std::printf(
            "usage: jqtool png2btm IN.png OUT.btm\n"
            "Converts a PNG to a picture: 16-bit RGB565 pixels, rounded to the nearest value.\n"
            "A fully transparent pixel becomes 0, the key that transparent sprites skip; any\n"
            "other pixel is opaque (partial alpha is ignored), and a colour that would round to 0\n"
            "becomes the nearest non-zero colour (black becomes 0x0020).\n"
            "A PNG of more than 16777216 pixels (4096 x 4096) is refused.\n");
        return 0;
    }
    if (argc != 3) return Fail(name, "expected IN.png OUT.btm (see --help)");
    std::string error;
    PngImage image;
    if (!ReadPng(argv[1], &image, &error)) return Fail(name, std::string(argv[1]) + ": " + error);
    if (!WriteOutput(argv[2], PngToBtm(image), &error)) return Fail(name, std::string(argv[2]) + ": " + error);
    return 0;
}

int CmdBtm2Png(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "btm2png";
    if (AsksHelp(argc, argv)) {
        std::printf(
            "usage: jqtool btm2png IN.btm OUT.png\n"
            "Converts a picture to an RGBA PNG: pixel 0 is transparent, every other pixel opaque,\n"
            "each channel widened by repeating its top bits (r8 = r5 << 3 | r5 >> 2).\n"
            "The file's length must be exactly 4 + 2 x width x height.\n");
        return 0;
    }
    if (argc != 3) return Fail(name, "expected IN.btm OUT.png (see --help)");
    std::vector<uint8_t> btm;
    std::string error;
    PngImage image;
    if (!ReadInput(argv[1], kPictureInput, &btm, &error) || !BtmToRgba(ByteView(btm.data(), btm.size()), &image, &error))
        return Fail(name, std::string(argv[1]) + ": " + error);
    if (!WritePngRgba(argv[2], image.width, image.height, image.pixels.data(), &error))
        return Fail(name, std::string(argv[2]) + ": " + error);
    return 0;
}
