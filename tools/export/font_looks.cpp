// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/font_looks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Undoes the sRGB transfer curve, turning a byte into linear light from 0 to 1, since luminance
// weights only hold for linear values.
double Channel(uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb c) { return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b); }

// Straight-line distance between the raw byte values, from 0 to about 441.7 for black against
// white. The subtractions are done in int, so they can go negative without wrapping.
double Distance(Rgb a, Rgb b) {
    double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// The cells of printable ASCII: '!' to '~'.
constexpr int kFirstCell = '!' - 32, kLastCell = '~' - 32;

}  // namespace

// Repeats each channel's top bits in its low bits so that full scale stays full: a red of 31 gives
// 248 | 7 = 255, where a shift alone would stop at 248.
Rgb RgbOf565(uint16_t v) {
    int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
}

std::string CssColour(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

double ContrastRatio(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each step mixes afresh from the original ink, so rounding doesn't build up. Ink that already
// meets the ratio comes back unchanged; step 20 is pure white or black, returned even if the ratio
// is still not met.
Rgb Readable(Rgb ink, Rgb page, double ratio) {
    // Near 0.18 white and black contrast equally with the page: 1.05 / 0.23 is about 4.57 and 0.23
    // / 0.05 is 4.6. Below it white has more room.
    const double toward = Luminance(page) < 0.18 ? 255 : 0;
    Rgb out = ink;
    for (int step = 1; step <= 20 && ContrastRatio(out, page) < ratio; step++) {
        double t = step / 20.0;
        auto mix = [&](uint8_t v) { return uint8_t(std::lround(v + (toward - v) * t)); };
        out = {mix(ink.r), mix(ink.g), mix(ink.b)};
    }
    return out;
}

FontLook ReadFontLook(ByteView glyphs, ByteView widths, Rgb page) {
    FontLook look;
    auto pixel = [&](int cell, int x, int y, Rgb* out) {
        uint16_t v = 0;
        // A zero pixel counts as undrawn, as does a failed read.
        if (!glyphs.U16(size_t(cell) * GLYPH_BYTES + size_t(y) * GLYPH_WIDTH * 2 + size_t(x) * 2, &v) || v == 0)
            return false;
        *out = RgbOf565(v);
        return true;
    };
    double most = 0;
    for (int cell = kFirstCell; cell <= kLastCell; cell++)
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                if (Rgb c; pixel(cell, x, y, &c)) most = std::max(most, Distance(c, page));
    // Past this point the farthest pixel passes the 0.9 test below, so inkPixels is at least 1
    // when the sums are divided.
    if (most <= 0) return look;
    look.inked = true;

    // Ink: the pixels far from the page, which the blend of the edges and a shadow are not.
    double sum[3] = {0, 0, 0};
    int64_t inkPixels = 0, letterPixels = 0, letters = 0;
    auto strong = [&](int cell, int x, int y) {
        Rgb c;
        return pixel(cell, x, y, &c) && Distance(c, page) >= 0.5 * most;
    };
    for (int cell = kFirstCell; cell <= kLastCell; cell++) {
        bool letter = cell >= 'a' - 32 && cell <= 'z' - 32, any = false;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++) {
                Rgb c;
                if (!pixel(cell, x, y, &c)) continue;
                double d = Distance(c, page);
                if (d >= 0.9 * most) {
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                    inkPixels++;
                }
                if (letter && d >= 0.5 * most) {
                    letterPixels++;
                    any = true;
                }
            }
        // Only lowercase letters with a strong pixel count, so blank cells don't thin the average:
        // 300 pixels over 25 letters weigh 12.
        letters += any;
    }
    look.ink = {uint8_t(std::lround(sum[0] / inkPixels)), uint8_t(std::lround(sum[1] / inkPixels)),
                uint8_t(std::lround(sum[2] / inkPixels))};
    look.weight = letters ? double(letterPixels) / letters : 0;
    for (int y = 0; y < GLYPH_HEIGHT; y++) {
        bool row = false;
        for (int x = 0; x < GLYPH_WIDTH; x++) row = row || strong('H' - 32, x, y);
        look.height += row;
    }

    // Mono needs every printable width to be readable, nonzero and equal to that of '!'.
    uint8_t first = 0;
    look.mono = widths.U8(size_t(kFirstCell), &first) && first > 0;
    for (int cell = kFirstCell; cell <= kLastCell && look.mono; cell++) {
        uint8_t w = 0;
        look.mono = widths.U8(size_t(cell), &w) && w == first;
    }
    return look;
}

void AssignFontRoles(const FontLook looks[FONT_COUNT], const FontUse use[FONT_COUNT], FontRole roles[FONT_COUNT]) {
    int body = 0;
    // A tie keeps the lower index, and with no characters counted at all font 0 is the body.
    for (int f = 1; f < FONT_COUNT; f++)
        if (use[f].characters > use[body].characters) body = f;
    std::vector<int> headings;
    for (int f = 0; f < FONT_COUNT; f++) {
        const FontUse& u = use[f];
        if (f == body) {
            roles[f] = ROLE_BODY;
        } else if (u.characters > 0 && u.linked * 2 > u.characters) {
            roles[f] = ROLE_LINK;
        } else if (looks[f].mono) {
            roles[f] = ROLE_CODE;
        } else if (u.characters > 0 && u.standing * 2 > u.characters &&
                   (looks[f].weight > looks[body].weight * 1.1 || looks[f].height > looks[body].height ||
                    u.standing * 5 >= u.characters * 4)) {
            // With 100 characters, 60 standing qualify only if the font is also taller than the
            // body or over a tenth heavier; 80 standing qualify alone.
            headings.push_back(f);
            roles[f] = ROLE_SUBHEADING;
        } else {
            roles[f] = ROLE_EMPHASIS;
        }
    }
    // The first level: the tallest, then the heaviest.
    std::sort(headings.begin(), headings.end(), [&](int a, int b) {
        if (looks[a].height != looks[b].height) return looks[a].height > looks[b].height;
        return looks[a].weight > looks[b].weight;
    });
    if (!headings.empty()) roles[headings.front()] = ROLE_HEADING;
}
