// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/dirty_list.h"

#include <gtest/gtest.h>

#include "tests/video/rect_print.h"

namespace {

// An empty list over a 640 x 480 screen, as after a present.
DirtyList ScreenList() {
    DirtyList d;
    d.Reset(Rect{0, 0, 639, 479}, 320 * 480);
    d.Clear();
    return d;
}

TEST(DirtyList, ConstructedAndResetAreWholeScreen) {
    DirtyList d;
    EXPECT_EQ(d.count, -1);
    EXPECT_EQ(d.areaSum, 0);
    EXPECT_EQ(d.areaBudget, 2147483647);
    EXPECT_TRUE((d.bounds == Rect{0, 0, 2147483647, 2147483647}));
    d.Reset(Rect{0, 0, 639, 479}, 153600);
    EXPECT_EQ(d.count, -1);
    d.Add(Rect{0, 0, 9, 9});   // nothing to add to a whole-screen list
    EXPECT_EQ(d.count, -1);
    EXPECT_EQ(d.areaSum, 0);
}

TEST(DirtyList, EmptyOutsideAndPartlyOutside) {
    DirtyList d = ScreenList();
    d.Add(Rect{10, 10, 9, 20});          // empty
    d.Add(Rect{640, 0, 700, 10});        // right of the screen
    d.Add(Rect{-50, -50, -1, 100});      // left of it
    EXPECT_EQ(d.count, 0);
    d.Add(Rect{-8, 470, 7, 490});        // clipped to the corner
    ASSERT_EQ(d.count, 1);
    EXPECT_TRUE((d.rects[0] == Rect{0, 470, 7, 479}));
    EXPECT_EQ(d.areaSum, 8 * 10);
}

TEST(DirtyList, DuplicatesAndContainment) {
    DirtyList d = ScreenList();
    d.Add(Rect{0, 0, 9, 9});
    d.Add(Rect{0, 0, 9, 9});
    d.Add(Rect{2, 2, 5, 5});
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.areaSum, 100);

    // A rectangle holding stored ones replaces them; the last entry fills each freed slot.
    d.Add(Rect{100, 100, 109, 109});     // slot 1
    d.Add(Rect{200, 0, 200, 0});         // slot 2
    d.Add(Rect{300, 300, 301, 301});     // slot 3
    d.Add(Rect{0, 0, 150, 150});         // holds slots 0 and 1
    ASSERT_EQ(d.count, 3);
    EXPECT_TRUE((d.rects[0] == Rect{300, 300, 301, 301}));
    EXPECT_TRUE((d.rects[1] == Rect{200, 0, 200, 0}));
    EXPECT_TRUE((d.rects[2] == Rect{0, 0, 150, 150}));
    EXPECT_EQ(d.areaSum, 4 + 1 + 151 * 151);
}

TEST(DirtyList, SeventeenthRectangle) {
    DirtyList d = ScreenList();
    for (int i = 0; i < 16; ++i) d.Add(Rect{i * 20, 0, i * 20 + 9, 9});
    EXPECT_EQ(d.count, 16);
    DirtyList holding = d;
    d.Add(Rect{0, 100, 9, 109});
    EXPECT_EQ(d.count, -1);
    // Containment is tested before the limit: one that holds two stored ones fits.
    holding.Add(Rect{0, 0, 29, 9});
    EXPECT_EQ(holding.count, 15);
}

TEST(DirtyList, AreaBudget) {
    DirtyList d = ScreenList();
    d.Add(Rect{0, 0, 399, 299});         // 120,000
    EXPECT_EQ(d.count, 1);
    d.Add(Rect{100, 100, 499, 399});     // another 120,000 passes 153,600
    EXPECT_EQ(d.count, -1);
    EXPECT_EQ(d.areaSum, 240000);        // the area is added before the test

    DirtyList exact = ScreenList();
    exact.Add(Rect{0, 0, 319, 479});     // exactly the budget still fits
    EXPECT_EQ(exact.count, 1);
    exact.Add(Rect{320, 0, 320, 0});
    EXPECT_EQ(exact.count, -1);
}

TEST(DirtyList, Intersect) {
    DirtyList d = ScreenList();
    const Rect* pieces = nullptr;
    EXPECT_EQ(d.Intersect(Rect{0, 0, 639, 479}, &pieces), 0);
    d.Add(Rect{0, 0, 9, 9});
    d.Add(Rect{20, 0, 29, 9});
    d.Add(Rect{100, 100, 110, 110});
    ASSERT_EQ(d.Intersect(Rect{5, 5, 24, 50}, &pieces), 2);
    EXPECT_TRUE((pieces[0] == Rect{5, 5, 9, 9}));
    EXPECT_TRUE((pieces[1] == Rect{20, 5, 24, 9}));
    EXPECT_EQ(d.Intersect(Rect{200, 200, 300, 300}, &pieces), 0);

    DirtyList whole;
    whole.Reset(Rect{0, 0, 639, 479}, 153600);
    ASSERT_EQ(whole.Intersect(Rect{-10, 470, 20, 500}, &pieces), 1);
    EXPECT_TRUE((pieces[0] == Rect{0, 470, 20, 479}));
    EXPECT_EQ(whole.Intersect(Rect{640, 0, 700, 10}, &pieces), 0);
}

}  // namespace
