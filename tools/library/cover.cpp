// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/library/cover.h"

#include <algorithm>
#include <cmath>

#include "app/screen.h"
#include "format/byte_view.h"
#include "tools/export/screen_picture.h"

namespace {

// Undoes the sRGB curve, giving light from 0 for byte 0 to 1 for byte 255. Near black the curve is
// a straight line: byte 10 (0.039) is divided by 12.92, byte 11 (0.043) already takes the power.
double Linear(uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t Encoded(double c) {
    // Sharpening can push a value below 0 or above 1, and without the clamp the cast to a byte
    // would wrap round. A light of 0.5 comes out as byte 188.
    c = std::clamp(c, 0.0, 1.0);
    double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(v * 255));
}

}  // namespace

bool CoverRgb(const HostArchive& archive, std::vector<uint8_t>* rgb, std::string* why) {
    std::vector<uint8_t> bytes;
    int32_t entry = archive.Find(INTRO_COVER_PICTURE);
    if (entry < 0) {
        *why = std::string(INTRO_COVER_PICTURE) + " is not in it";
        return false;
    }
    Screen screen = BlankScreen();
    if (!archive.Fetch(entry, &bytes, why) || !DrawPictureCentred(&screen, ByteView(bytes.data(), bytes.size()))) {
        *why = std::string(INTRO_COVER_PICTURE) + " is not a picture";
        return false;
    }
    struct Overlay {
        const char* name;
        ScreenPlace at;
    } overlays[] = {{INTRO_COVER_JQ_PICTURE, INTRO_COVER_JQ_PLACE}, {INTRO_COVER_6_PICTURE, INTRO_COVER_6_PLACE}};
    for (const Overlay& o : overlays) {
        std::string ignored;
        int32_t k = archive.Find(o.name);
        if (k >= 0 && archive.Fetch(k, &bytes, &ignored))
            DrawPicture(&screen, ByteView(bytes.data(), bytes.size()), o.at.x, o.at.y, true);
    }
    *rgb = ScreenRgb(screen, {0, 0, 0});
    return true;
}

std::vector<uint8_t> ReduceSharply(const std::vector<uint8_t>& rgb, int width, int height, int factor) {
    // Whole blocks only: a width of 10 with factor 4 gives 2 pixels, and columns 8 and 9 are not
    // read. `factor` must not be 0.
    const int w = width / factor, h = height / factor;
    std::vector<double> mean(size_t(w) * h * 3, 0.0);
    double table[256];
    for (int v = 0; v < 256; v++) table[v] = Linear(uint8_t(v));
    for (int y = 0; y < h * factor; y++)
        for (int x = 0; x < w * factor; x++)
            for (int c = 0; c < 3; c++)
                mean[(size_t(y / factor) * w + x / factor) * 3 + c] += table[rgb[(size_t(y) * width + x) * 3 + c]];
    for (double& m : mean) m /= double(factor) * factor;
    // Unsharp mask: each pixel pushed away from the mean of its 3 x 3 neighbourhood.
    const double amount = 0.35;
    std::vector<uint8_t> out(mean.size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                double sum = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int sx = x + dx, sy = y + dy;
                        // Neighbours outside the picture are left out of sum and count alike, so
                        // edges are not darkened: in a picture at least 2 x 2 a corner averages 4
                        // pixels, an inner pixel 9.
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                        sum += mean[(size_t(sy) * w + sx) * 3 + c];
                        n++;
                    }
                const double v = mean[(size_t(y) * w + x) * 3 + c];
                // Written to `out`, so later pixels still see unsharpened neighbours. With v 0.5
                // and a mean of 0.4 the result is 0.5 + 0.35 * 0.1 = 0.535.
                out[(size_t(y) * w + x) * 3 + c] = Encoded(v + amount * (v - sum / n));
            }
    return out;
}
