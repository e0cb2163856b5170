// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/pictures/picture_convert.h"

#include <algorithm>

#include "format/picture.h"
#include "tools/pictures/rgb565.h"

namespace {

// A 4 x 4 ordered dither: thresholds spread evenly over one step of the channel.
const uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A channel of 0..255 down to 0..top (31 or 63), rounded, or dithered at the pixel (x, y).
unsigned Level(unsigned v, unsigned top, bool dither, size_t x, size_t y) {
    // Adding 127 before dividing by 255 rounds to nearest: v 128 with top 31 gives (3968 + 127) /
    // 255 = 16.
    if (!dither) return (v * top + 127) / 255;
    unsigned t = kBayer[y & 3][x & 3] * 2 + 1;   // (k + 1/2) / 16 of a step, in 32nds
    // This is v * top / 255 + t / 32, rounded down. For v 100 and top 31 the level is 12.16, so
    // the cells with t of 27, 29 and 31 give 13 and the other thirteen give 12. As t stays below
    // 32, v 0 stays 0 and v 255 stays top.
    return std::min(top, (v * top * 32 + t * 255) / (255 * 32));
}

}  // namespace

int TakePictureOption(const std::vector<std::string>& args, size_t* i, PictureOptions* options, std::string* error) {
    const std::string& a = args[*i];
    if (a == "--dither") {
        options->dither = true;
        return 1;
    }
    if (a != "--background") return 0;
    int* bg = options->background;
    // The index moves only if another word exists. ParseHexColour stores its channels after all
    // its checks, so a bad colour leaves the options as they were.
    if (*i + 1 >= args.size() || !ParseHexColour(args[++*i].c_str(), &bg[0], &bg[1], &bg[2])) {
        *error = "--background needs a colour #RRGGBB";
        return -1;
    }
    options->haveBackground = true;
    return 1;
}

bool PictureFromPng(const PngImage& image, const PictureOptions& options, std::vector<uint8_t>* out,
                    std::string* error) {
    const size_t w = size_t(image.width), n = w * size_t(image.height);
    // Without a background the whole image is scanned before *out is touched, so a refusal can
    // give the full count and leaves the caller's bytes alone.
    if (!options.haveBackground) {
        size_t partial = 0, first = 0;
        for (size_t i = 0; i < n; ++i) {
            uint8_t a = image.pixels[4 * i + 3];
            // first keeps the index of the first such pixel; in an image 10 wide, index 23 is
            // reported as 3, 2.
            if (a != 0 && a != 255 && partial++ == 0) first = i;
        }
        if (partial) {
            *error = std::to_string(partial) + " pixel" + (partial == 1 ? " is" : "s are") +
                     " partly transparent (alpha 1 to 254; the first at " + std::to_string(first % w) + ", " +
                     std::to_string(first / w) +
                     "): a picture keeps only full transparency; give --background #RRGGBB, the colour it will be "
                     "shown on, to blend them over it";
            return false;
        }
    }
    std::vector<uint8_t>& btm = *out;
    btm.assign(PictureBytes(image.width, image.height), 0);
    WritePictureHeader({uint16_t(image.width), uint16_t(image.height)}, btm.data());
    const int* bg = options.background;
    const uint8_t* p = image.pixels.data();
    uint8_t* q = btm.data() + PICTURE_HEADER_BYTES;
    for (size_t i = 0; i < n; ++i, p += 4, q += 2) {
        uint16_t pixel = 0;
        if (p[3] != 0) {
            unsigned c[3];
            // Weighted by alpha and rounded: 200 at alpha 128 over 0 gives (25600 + 127) / 255 =
            // 100. At alpha 255 the background drops out and the channel comes back exactly, so
            // its default does no harm.
            for (int k = 0; k < 3; ++k) c[k] = (unsigned(p[k]) * p[3] + unsigned(bg[k]) * (255u - p[3]) + 127) / 255;
            size_t x = i % w, y = i / w;
            pixel = uint16_t(Level(c[0], 31, options.dither, x, y) << 11 | Level(c[1], 63, options.dither, x, y) << 5 |
                             Level(c[2], 31, options.dither, x, y));
            // A visible pixel must not become the key. Dithering can also reach 0 where rounding
            // would not: green 3 at the lowest threshold gives 0, and InkRgb565 returns its
            // rounded value, 0x0020.
            if (pixel == 0) pixel = InkRgb565(c[0], c[1], c[2]);
        }
        // Low byte first: 0x0020 is stored as 20 00.
        q[0] = uint8_t(pixel);
        q[1] = uint8_t(pixel >> 8);
    }
    return true;
}

bool PictureFromPngFile(const std::string& path, const PictureOptions& options, std::vector<uint8_t>* out,
                        std::string* error) {
    PngImage image;
    return ReadPng(path, &image, error) && PictureFromPng(image, options, out, error);
}

bool BtmToRgba(ByteView btm, PngImage* out, std::string* why) {
    PictureHeader header;
    if (!ReadPictureHeader(btm, &header)) {
        *why = std::to_string(btm.Size()) + " bytes, shorter than the 4-byte header";
        return false;
    }
    const uint16_t width = header.width, height = header.height;
    size_t expected = PictureBytes(width, height);
    // The length is settled before anything is allocated or read, and the pixel loop below relies
    // on it.
    if (!PictureWhole(btm, header)) {
        *why = "length " + std::to_string(btm.Size()) + " does not match 4 + 2 x " + std::to_string(width) + " x " +
               std::to_string(height) + " = " + std::to_string(expected);
        return false;
    }
    if (width == 0 || height == 0) {
        *why = "an empty picture (" + std::to_string(width) + " x " + std::to_string(height) + ") has no PNG form";
        return false;
    }
    // The cast comes first because 16-bit operands would multiply as int, and 65535 x 65535 does
    // not fit one.
    if (uint64_t(width) * height > PNG_MAX_PIXELS) {
        *why = std::to_string(width) + " x " + std::to_string(height) + " is more than " +
               std::to_string(PNG_MAX_PIXELS) + " pixels";
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(4) * width * height, 0);
    uint8_t* q = out->pixels.data();
    for (size_t i = 0, n = size_t(width) * height, at = PicturePixelAt(width, 0, 0); i < n;
         ++i, q += 4, at += PICTURE_PIXEL_BYTES) {
        uint16_t pixel = 0;
        btm.U16(at, &pixel);   // inside: the length was checked above
        WidenRgb565(pixel, q);
        // Only the key is transparent, so the ink that PictureFromPng stores for black, 0x0020,
        // comes back opaque.
        q[3] = pixel == 0 ? 0 : 255;
    }
    return true;
}
