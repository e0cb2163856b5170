// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's pixels scaled on the processor into the box the window shows them in.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "window_geometry.h"

namespace machine {

// Integer scaling repeats each screen pixel k times each way. Sharp scaling magnifies by the
// whole factor k, then smooths linearly to the box's size, so that only the edges between
// screen pixels blend (a box of exactly k times the screen is plain integer scaling).
// Coordinates of the box's pixels count from its top-left corner.
class ScreenScaler {
public:
    // For a screen of `screen` pixels in a box of `box.w` x `box.h`; cheap when nothing changed.
    void Prepare(Extent screen, Box box, Scaling scaling);
    // The box rows [*first, *end) that screen rows [top, bottom) reach (empty: *first == *end).
    void BoxRows(int top, int bottom, int* first, int* end) const;
    // The box's pixels in columns [left, right) of rows [first, end) made from `pixels`
    // (screen.w a row, the whole screen) into `out`, the first of them, `pitch` pixels a row.
    void Scale(const uint32_t* pixels, int left, int right, int first, int end, uint32_t* out, size_t pitch);

private:
    // One box column or row: from screen pixel `a`, blended towards `b` by `weight` / 256.
    struct Tap {
        int a = 0, b = 0, weight = 0;
    };
    static void Taps(int screenSize, int boxSize, int whole, bool smooth, std::vector<Tap>* taps);
    void ScaleRow(const uint32_t* row, int left, int right, uint32_t* out) const;

    Extent screen_;
    Box box_;
    Scaling scaling_ = Scaling::Sharp;
    bool prepared_ = false;
    std::vector<Tap> columns_, rows_;
    std::vector<uint32_t> upper_, lower_;   // screen rows scaled across, for rows that blend
    int upperRow_ = -1, lowerRow_ = -1;
};

}  // namespace machine
