// png2btm and btm2png: pictures between PNG files and the reader's .btm blocks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/commands.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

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

// A 4 x 4 ordered dither: thresholds spread evenly over one step of the channel.
const uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A channel of 0..255 down to 0..top (31 or 63), rounded, or dithered at the pixel (x, y).
unsigned Level(unsigned v, unsigned top, bool dither, size_t x, size_t y) {
    if (!dither) return (v * top + 127) / 255;
    unsigned t = kBayer[y & 3][x & 3] * 2 + 1;   // (k + 1/2) / 16 of a step, in 32nds
    return std::min(top, (v * top * 32 + t * 255) / (255 * 32));
}

}  // namespace

int CmdPng2Btm(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "png2btm";
    if (AsksHelp(argc, argv)) {
        std::printf(
            "usage: jqtool png2btm IN.png OUT.btm [--background #RRGGBB] [--dither]\n"
            "Converts a PNG to a picture: 16-bit RGB565 pixels, rounded to the nearest value.\n"
            "A fully transparent pixel (alpha 0) becomes 0, the key that keyed pictures and sprites\n"
            "skip; an opaque one keeps its colour, and a colour that would round to 0 becomes the\n"
            "nearest non-zero colour (black becomes 0x0020). A picture has no partial transparency:\n"
            "pixels of alpha 1 to 254 (soft edges, shadows) are blended over the colour given with\n"
            "--background, the one the picture will be shown on; without it they are refused.\n"
            "--dither spreads the rounding to 16 bits per pixel over a 4 x 4 pattern, so gradients\n"
            "do not band. A PNG of more than 16777216 pixels (4096 x 4096) is refused.\n");
        return 0;
    }
    std::vector<std::string> files;
    bool dither = false, haveBackground = false;
    int bg[3] = {0, 0, 0};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dither") {
            dither = true;
        } else if (a == "--background") {
            if (i + 1 >= argc || !ParseHexColour(argv[++i], &bg[0], &bg[1], &bg[2]))
                return Fail(name, "--background needs a colour #RRGGBB");
            haveBackground = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail(name, "unknown option " + a + " (see --help)");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Fail(name, "expected IN.png OUT.btm (see --help)");
    std::string error;
    PngImage image;
    if (!ReadPng(files[0], &image, &error)) return Fail(name, files[0] + ": " + error);

    const size_t w = size_t(image.width), n = w * size_t(image.height);
    if (!haveBackground) {
        size_t partial = 0, first = 0;
        for (size_t i = 0; i < n; ++i) {
            uint8_t a = image.pixels[4 * i + 3];
            if (a != 0 && a != 255 && partial++ == 0) first = i;
        }
        if (partial)
            return Fail(name, files[0] + ": " + std::to_string(partial) + " pixel" + (partial == 1 ? " is" : "s are") +
                                  " partly transparent (alpha 1 to 254; the first at " + std::to_string(first % w) +
                                  ", " + std::to_string(first / w) +
                                  "): a picture keeps only full transparency; give --background #RRGGBB, the colour "
                                  "it will be shown on, to blend them over it");
    }
    std::vector<uint8_t> btm(4 + 2 * n);
    btm[0] = uint8_t(image.width);
    btm[1] = uint8_t(image.width >> 8);
    btm[2] = uint8_t(image.height);
    btm[3] = uint8_t(image.height >> 8);
    const uint8_t* p = image.pixels.data();
    uint8_t* q = btm.data() + 4;
    for (size_t i = 0; i < n; ++i, p += 4, q += 2) {
        uint16_t pixel = 0;
        if (p[3] != 0) {
            unsigned c[3];
            for (int k = 0; k < 3; ++k) c[k] = (unsigned(p[k]) * p[3] + unsigned(bg[k]) * (255u - p[3]) + 127) / 255;
            size_t x = i % w, y = i / w;
            pixel = uint16_t(Level(c[0], 31, dither, x, y) << 11 | Level(c[1], 63, dither, x, y) << 5 |
                             Level(c[2], 31, dither, x, y));
            if (pixel == 0) pixel = InkRgb565(c[0], c[1], c[2]);
        }
        q[0] = uint8_t(pixel);
        q[1] = uint8_t(pixel >> 8);
    }
    if (!WriteWholeFile(files[1], btm.data(), btm.size())) return Fail(name, files[1] + ": cannot write");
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
    if (!ReadWholeFile(argv[1], &btm)) return Fail(name, std::string(argv[1]) + ": cannot read");
    ByteView view(btm.data(), btm.size());
    uint16_t width = 0, height = 0;
    if (!view.U16(0, &width) || !view.U16(2, &height))
        return Fail(name, std::string(argv[1]) + ": " + std::to_string(btm.size()) +
                              " bytes, shorter than the 4-byte header");
    size_t expected = 4 + size_t(2) * width * height;
    if (btm.size() != expected)
        return Fail(name, std::string(argv[1]) + ": length " + std::to_string(btm.size()) +
                              " does not match 4 + 2 x " + std::to_string(width) + " x " +
                              std::to_string(height) + " = " + std::to_string(expected));
    if (width == 0 || height == 0)
        return Fail(name, std::string(argv[1]) + ": an empty picture (" + std::to_string(width) +
                              " x " + std::to_string(height) + ") has no PNG form");

    std::vector<uint8_t> rgba(size_t(4) * width * height);
    uint8_t* q = rgba.data();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, q += 4) {
        uint16_t pixel = 0;
        view.U16(4 + 2 * i, &pixel);   // inside: the length was checked above
        WidenRgb565(pixel, q);
        q[3] = pixel == 0 ? 0 : 255;
    }
    std::string error;
    if (!WritePngRgba(argv[2], width, height, rgba.data(), &error))
        return Fail(name, std::string(argv[2]) + ": " + error);
    return 0;
}
