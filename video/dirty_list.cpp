// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/dirty_list.h"

namespace {

// Corners are inclusive, so equal edges count as inside and a rectangle is inside itself: Add
// drops exact duplicates.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

DirtyList::DirtyList()
    : rects{}, clipped{}, count(-1), areaSum(0), areaBudget(2147483647),
      bounds{0, 0, 2147483647, 2147483647} {}

void DirtyList::Reset(const Rect& screen, int32_t budget) {
    count = -1;
    areaSum = 0;
    areaBudget = budget;
    bounds = screen;
}

void DirtyList::Clear() {
    count = 0;
    areaSum = 0;
}

void DirtyList::Add(const Rect& r) {
    // The whole screen already covers any addition; Clear or Reset ends this state.
    if (count < 0) return;
    const Rect c = RectIntersection(r, bounds);
    if (RectEmpty(c)) return;
    int i = 0;
    while (i < count) {
        const Rect& e = rects[i];
        if (Inside(c, e)) return;
        // The area is subtracted before the last entry overwrites e, and i stays put so that the
        // moved entry is tested too.
        if (Inside(e, c)) {
            areaSum -= static_cast<int32_t>(RectArea(e));
            --count;
            rects[i] = rects[count];
            continue;
        }
        ++i;
    }
    if (count == DIRTY_LIST_CAPACITY) {
        count = -1;
        return;
    }
    // Sum in 64 bits, kept at most INT32_MAX: an area may be as large as the bounds allow.
    const int64_t sum = int64_t{areaSum} + RectArea(c);
    areaSum = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    // Overlaps between stored rectangles count twice. A sum cut to INT32_MAX exceeds any budget
    // and ends here, so no later subtraction uses it.
    if (sum > areaBudget) {
        count = -1;
        return;
    }
    rects[count++] = c;
}

int DirtyList::Intersect(const Rect& r, const Rect** pieces) {
    *pieces = clipped;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // An empty piece leaves n alone, so the next one overwrites it.
        clipped[n] = RectIntersection(r, rects[i]);
        if (!RectEmpty(clipped[n])) ++n;
    }
    if (n > 0) return n;
    if (count == -1) {
        clipped[0] = RectIntersection(r, bounds);
        if (!RectEmpty(clipped[0])) return 1;
    }
    return 0;
}
