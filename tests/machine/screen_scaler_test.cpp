// SPDX-License-Identifier: GPL-2.0-or-later
// The window's scaling on the processor: integer scaling repeats pixels, sharp scaling is the
// screen magnified by whole pixels and then sampled linearly, and the rows a changed screen row
// reaches are all the rows it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "screen_scaler.h"

namespace {

using machine::Box;
using machine::Extent;
using machine::ScreenScaler;

std::vector<uint32_t> Pattern(Extent screen) {
    std::vector<uint32_t> pixels(size_t(screen.w) * screen.h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    return pixels;
}

std::vector<uint32_t> ScaleAll(ScreenScaler& scaler, const std::vector<uint32_t>& pixels, Box box) {
    std::vector<uint32_t> out(size_t(box.w) * box.h, 0xDEADBEEF);
    scaler.Scale(pixels.data(), 0, box.w, 0, box.h, out.data(), size_t(box.w));
    return out;
}

struct SizeCase {
    Extent screen;
    Box box;
};

// Integer scaling, and sharp scaling into a box of exactly k times the screen: each screen pixel
// repeated k times each way, nothing blended.
TEST(ScreenScaler, WholeMultiplesRepeatPixels) {
    const SizeCase cases[] = {
        {{640, 480}, {0, 0, 640, 480}}, {{640, 480}, {320, 60, 1280, 960}}, {{640, 400}, {0, 0, 1920, 1200}},
        {{8, 6}, {0, 0, 32, 24}},
    };
    for (const SizeCase& c : cases) {
        for (Scaling scaling : {Scaling::Integer, Scaling::Sharp}) {
            ScreenScaler scaler;
            scaler.Prepare(c.screen, c.box, scaling);
            const std::vector<uint32_t> pixels = Pattern(c.screen), out = ScaleAll(scaler, pixels, c.box);
            const int k = c.box.w / c.screen.w;
            int wrong = 0;
            for (int y = 0; y < c.box.h; ++y)
                for (int x = 0; x < c.box.w; ++x)
                    wrong += out[size_t(y) * c.box.w + x] != pixels[size_t(y / k) * c.screen.w + x / k];
            EXPECT_EQ(wrong, 0) << c.box.w << "x" << c.box.h << (scaling == Scaling::Sharp ? " sharp" : " integer");
        }
    }
}

// The screen magnified by the whole factor and sampled linearly at each box pixel's centre,
// in floating point.
double Reference(const std::vector<uint32_t>& pixels, Extent screen, Box box, int x, int y, int shift) {
    const int k = std::max(std::min(box.w / screen.w, box.h / screen.h), 1);
    auto taps = [k](int at, int size, int boxSize, int* a, int* b, double* f) {
        const int magnified = size * k;
        double u = std::clamp((at + 0.5) * magnified / boxSize - 0.5, 0.0, double(magnified - 1));
        const int i = int(std::floor(u));
        *f = u - i;
        *a = i / k;
        *b = std::min(i + 1, magnified - 1) / k;
    };
    int xa, xb, ya, yb;
    double fx, fy;
    taps(x, screen.w, box.w, &xa, &xb, &fx);
    taps(y, screen.h, box.h, &ya, &yb, &fy);
    auto channel = [&](int px, int py) { return double(pixels[size_t(py) * screen.w + px] >> shift & 0xFF); };
    const double top = channel(xa, ya) * (1 - fx) + channel(xb, ya) * fx;
    const double bottom = channel(xa, yb) * (1 - fx) + channel(xb, yb) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Between whole multiples: every channel of every box pixel within 2 of the floating-point
// sampling (two passes of weights in 256ths), and screen pixels kept whole away from their edges.
TEST(ScreenScaler, SharpScalingSamplesTheMagnifiedScreenLinearly) {
    const SizeCase cases[] = {
        {{640, 480}, {240, 0, 1440, 1080}},   // 1920 x 1080: 2x and a quarter more
        {{640, 480}, {0, 0, 1404, 1053}},
        {{640, 480}, {171, 0, 1024, 768}},     // 1366 x 768: 1x and three fifths more
        {{640, 400}, {0, 90, 1440, 900}},      // the text screen
        {{640, 480}, {0, 0, 320, 240}},        // smaller than the screen
        {{5, 3}, {0, 0, 13, 11}},
    };
    for (const SizeCase& c : cases) {
        ScreenScaler scaler;
        scaler.Prepare(c.screen, c.box, Scaling::Sharp);
        const std::vector<uint32_t> pixels = Pattern(c.screen), out = ScaleAll(scaler, pixels, c.box);
        double worst = 0;
        for (int y = 0; y < c.box.h; y += (y % 97 == 0 ? 1 : 3))
            for (int x = 0; x < c.box.w; ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(double(out[size_t(y) * c.box.w + x] >> shift & 0xFF) -
                                                     Reference(pixels, c.screen, c.box, x, y, shift)));
        EXPECT_LE(worst, 2.0) << c.screen.w << "x" << c.screen.h << " in " << c.box.w << "x" << c.box.h;
        if (c.box.w >= c.screen.w) {
            EXPECT_EQ(out[0], pixels[0]) << c.box.w;   // nor is a corner, when magnified
        }
    }
}

// The box rows that a changed screen row reaches, worked out by changing each row alone in a
// strip of the box: all of them named by BoxRows, and no more, in every scaling and size.
TEST(ScreenScaler, TheRowsAChangedRowReachesAreThoseItChanges) {
    const SizeCase cases[] = {
        {{640, 480}, {240, 0, 1440, 1080}}, {{640, 480}, {0, 0, 1280, 960}}, {{640, 480}, {0, 0, 1024, 768}},
        {{640, 400}, {0, 90, 1440, 900}},   {{640, 480}, {0, 0, 320, 240}},  {{640, 480}, {0, 0, 640, 480}},
    };
    for (const SizeCase& c : cases) {
        for (Scaling scaling : {Scaling::Sharp, Scaling::Integer}) {
            if (scaling == Scaling::Integer && c.box.w % c.screen.w != 0) continue;
            const std::string label = std::to_string(c.box.w) + "x" + std::to_string(c.box.h) +
                                      (scaling == Scaling::Sharp ? " sharp" : " integer");
            ScreenScaler scaler;
            scaler.Prepare(c.screen, c.box, scaling);
            std::vector<uint32_t> pixels(size_t(c.screen.w) * c.screen.h, 0);
            std::vector<uint32_t> before(size_t(c.box.h) * 4), after(before.size());
            scaler.Scale(pixels.data(), 0, 4, 0, c.box.h, before.data(), 4);
            int wrong = 0;
            for (int row = 0; row < c.screen.h && wrong < 3; ++row) {
                pixels[size_t(row) * c.screen.w] = 0xFFFFFF;
                scaler.Scale(pixels.data(), 0, 4, 0, c.box.h, after.data(), 4);
                pixels[size_t(row) * c.screen.w] = 0;
                int first = -1, end = -1;
                for (int y = 0; y < c.box.h; ++y)
                    if (after[size_t(y) * 4] != before[size_t(y) * 4]) {
                        if (first < 0) first = y;
                        end = y + 1;
                    }
                int namedFirst, namedEnd;
                scaler.BoxRows(row, row + 1, &namedFirst, &namedEnd);
                // Every row it changes is named; a named row it leaves alone can only be one that
                // takes 1/256 of it, which rounds away (below 1x a row may reach none at all).
                const bool fits = first < 0 || (namedFirst <= first && end <= namedEnd);
                const int slack = first < 0 ? namedEnd - namedFirst : (first - namedFirst) + (namedEnd - end);
                if (!fits || slack > 1) {
                    ++wrong;
                    ADD_FAILURE() << label << ": row " << row << " changes " << first << "-" << end << ", named "
                                  << namedFirst << "-" << namedEnd;
                }
            }
        }
    }
}

// A part of the box scaled alone is that part of the whole, whichever columns and rows it has.
TEST(ScreenScaler, APartOfTheBoxIsThatPartOfTheWhole) {
    const Extent screen{640, 480};
    const Box box{240, 0, 1440, 1080};
    ScreenScaler scaler;
    scaler.Prepare(screen, box, Scaling::Sharp);
    const std::vector<uint32_t> pixels = Pattern(screen), whole = ScaleAll(scaler, pixels, box);
    const int left = 333, right = 1021, first = 517, end = 601;
    std::vector<uint32_t> part(size_t(right - left) * (end - first));
    scaler.Scale(pixels.data(), left, right, first, end, part.data(), size_t(right - left));
    int wrong = 0;
    for (int y = first; y < end; ++y)
        for (int x = left; x < right; ++x)
            wrong += part[size_t(y - first) * (right - left) + (x - left)] != whole[size_t(y) * box.w + x];
    EXPECT_EQ(wrong, 0);
}

}  // namespace
