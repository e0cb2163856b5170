// SPDX-License-Identifier: GPL-2.0-or-later
// Integer and sharp scaling on the processor, column and row taps worked out once for each size.
#include "screen_scaler.h"

#include <algorithm>
#include <cstring>

namespace machine {
namespace {

// `a` towards `b` by w / 256, rounded, the channels of 0x00RRGGBB two at a time.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t redBlue = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8 & 0x00FF00;
    return redBlue | green;
}

// The loop that runs for every pixel of a smoothed row; built for AVX2 as well where the build
// asks for it (x86-64), picked at load time.
#if JQ_CPU_CLONES
__attribute__((target_clones("avx2", "default")))
#endif
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = Blend(a[i], b[i], w);
}

}  // namespace

// Box pixel x has its centre at (x + 0.5) * magnified / box in the screen magnified by `whole`:
// linear between the two magnified pixels round it, which belong to the same screen pixel
// everywhere but at the edges between them. Without smoothing, the nearest screen pixel.
void ScreenScaler::Taps(int screenSize, int boxSize, int whole, bool smooth, std::vector<Tap>* taps) {
    taps->assign(size_t(std::max(boxSize, 0)), Tap{});
    const int64_t magnified = int64_t(screenSize) * whole, twice = 2 * int64_t(boxSize);
    for (int x = 0; x < boxSize; ++x) {
        Tap& t = (*taps)[size_t(x)];
        if (!smooth) {
            t.a = t.b = int(std::min<int64_t>(int64_t(x) * screenSize / boxSize, screenSize - 1));
            continue;
        }
        const int64_t position = std::max<int64_t>((2 * int64_t(x) + 1) * magnified - boxSize, 0);   // x 2 box
        int64_t left = position / twice;
        int weight = int(((position % twice) * 256 + twice / 2) / twice);
        if (weight == 256) {
            ++left;
            weight = 0;
        }
        left = std::min(left, magnified - 1);
        const int64_t right = std::min(left + 1, magnified - 1);
        t.a = int(left / whole);
        t.b = int(right / whole);
        t.weight = t.a == t.b ? 0 : weight;
        if (t.weight == 0) t.b = t.a;
    }
}

void ScreenScaler::Prepare(Extent screen, Box box, Scaling scaling) {
    if (prepared_ && screen.w == screen_.w && screen.h == screen_.h && box.w == box_.w && box.h == box_.h &&
        scaling == scaling_)
        return;
    screen_ = screen;
    box_ = box;
    scaling_ = scaling;
    prepared_ = true;
    const int whole = WholeFactor(screen, box);
    const bool smooth = scaling == Scaling::Sharp;
    Taps(screen.w, box.w, whole, smooth, &columns_);
    Taps(screen.h, box.h, whole, smooth, &rows_);
    upper_.assign(size_t(std::max(box.w, 0)), 0);
    lower_.assign(size_t(std::max(box.w, 0)), 0);
}

void ScreenScaler::BoxRows(int top, int bottom, int* first, int* end) const {
    *first = *end = 0;
    bool found = false;
    for (int y = 0; y < int(rows_.size()); ++y) {
        const Tap& t = rows_[size_t(y)];
        if (t.b < top || t.a >= bottom) continue;
        if (!found) *first = y;
        found = true;
        *end = y + 1;
    }
}

void ScreenScaler::ScaleRow(const uint32_t* row, int left, int right, uint32_t* out) const {
    if (scaling_ == Scaling::Integer) {
        for (int x = left; x < right; ++x) *out++ = row[columns_[size_t(x)].a];
        return;
    }
    for (int x = left; x < right; ++x) {
        const Tap& t = columns_[size_t(x)];
        *out++ = t.weight ? Blend(row[t.a], row[t.b], uint32_t(t.weight)) : row[t.a];
    }
}

void ScreenScaler::Scale(const uint32_t* pixels, int left, int right, int first, int end, uint32_t* out, size_t pitch) {
    left = std::max(left, 0);
    right = std::min(right, box_.w);
    first = std::max(first, 0);
    end = std::min(end, box_.h);
    if (left >= right || first >= end) return;
    const int count = right - left;
    // Screen rows scaled across, two kept: the pair a smoothed row blends.
    upperRow_ = lowerRow_ = -1;
    auto across = [&](int row, int keep) -> const uint32_t* {
        if (row == upperRow_) return upper_.data();
        if (row == lowerRow_) return lower_.data();
        const bool upper = lowerRow_ == keep;
        std::vector<uint32_t>& slot = upper ? upper_ : lower_;
        (upper ? upperRow_ : lowerRow_) = row;
        ScaleRow(pixels + size_t(row) * size_t(screen_.w), left, right, slot.data());
        return slot.data();
    };
    for (int y = first; y < end; ++y) {
        const Tap& t = rows_[size_t(y)];
        uint32_t* target = out + size_t(y - first) * pitch;
        if (t.weight == 0) {
            std::memcpy(target, across(t.a, -1), size_t(count) * 4);
        } else {
            const uint32_t* a = across(t.a, t.b);
            const uint32_t* b = across(t.b, t.a);
            BlendRows(a, b, uint32_t(t.weight), target, count);
        }
    }
}

}  // namespace machine
