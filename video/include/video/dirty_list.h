// SPDX-License-Identifier: GPL-2.0-or-later
// The screen areas that changed since the last present: up to 16 rectangles, or the whole
// screen when more pile up or their areas pass half the screen.
#pragma once
#include <cstdint>

// Both corners inclusive; empty when right < left or bottom < top.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr int DIRTY_LIST_CAPACITY = 16;

class DirtyList {
public:

    DirtyList();   // whole screen dirty, unbounded

    // Whole screen dirty, with the screen's bounds and area budget.
    void Reset(const Rect& screen, int32_t budget);
    // Nothing dirty.
    void Clear();

    // Record a changed area, clipped to bounds. Never allocates.
    void Add(const Rect& r);
    // The dirty parts of r, in `clipped`; returns their number and points *pieces at them.
    int Intersect(const Rect& r, const Rect** pieces);

    Rect rects[DIRTY_LIST_CAPACITY];
    Rect clipped[DIRTY_LIST_CAPACITY];
    int32_t count;       // -1: the whole screen is dirty
    int32_t areaSum;
    int32_t areaBudget;
    Rect bounds;
};

inline bool RectEmpty(const Rect& r) {
    return r.right < r.left || r.bottom < r.top;
}
// Area of a non-empty rectangle, without overflow.
inline int64_t RectArea(const Rect& r) {
    return (int64_t{r.right} - r.left + 1) * (int64_t{r.bottom} - r.top + 1);
}
inline Rect RectIntersection(const Rect& a, const Rect& b) {
    return Rect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}
