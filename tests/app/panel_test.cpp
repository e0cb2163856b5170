// SPDX-License-Identifier: GPL-2.0-or-later
// The hit test on its own: panel rows before links, earlier links first, bounds outside.
#include <gtest/gtest.h>

#include "app/panel.h"
#include "viewer/document.h"

namespace {

TEST(PanelHitTest, RowsThenLinksStrictlyInside) {
    // The empty braces set every entry to 0, so the entries not filled below are links with no
    // inside and the filled indices may have gaps.
    Link links[DOC_LINKS] = {};
    links[0] = Link{100, 100, 200, 150, 2, "a.jqa"};
    links[1] = Link{150, 100, 250, 150, 1, "b.jqa"};
    links[7] = Link{0, 0, 300, 470, 1, "big.jqa"};   // under every panel row
    // No whole x lies strictly between 100 and 101, so this link cannot be hit: 100,300 gives 7.
    links[8] = Link{100, 0, 101, 479, 1, "thin.jqa"};
    struct Case {
        int x, y, hit;
    };
    // A plain number is an index into links. The point 175,125 lies inside entries 0, 1 and 7 and
    // gives 0; 200,125 is on the right edge of entry 0, so entry 1 gets it.
    const Case cases[] = {
        {13, 446, HIT_HELP},   {12, 446, 7},          {143, 479, HIT_HELP},   {144, 460, 7},
        {532, 426, HIT_MUSIC}, {531, 426, HIT_NOTHING}, {601, 460, HIT_MUSIC}, {232, 458, HIT_MENU},
        {474, 479, HIT_MENU},  {475, 479, HIT_NOTHING}, {131, 409, HIT_BACK},  {470, 428, HIT_BACK},
        {471, 428, HIT_NOTHING}, {593, 1, HIT_EXIT},  {639, 45, HIT_EXIT},    {592, 1, HIT_NOTHING},
        {1, 1, HIT_CORNER},    {94, 23, HIT_CORNER},  {95, 23, 7},           {0, 10, HIT_NOTHING},
        {101, 101, 0},         {175, 125, 0},         {200, 125, 1},         {249, 149, 1},
        {250, 125, 7},         {100, 125, 7},         {175, 100, 7},         {175, 150, 7},
        {100, 300, 7},         {300, 300, HIT_NOTHING}, {301, 200, HIT_NOTHING},
        {0, 0, HIT_NOTHING},   {-1, -1, HIT_NOTHING},  // the empty entries are all 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelHitTest(links, c.x, c.y), c.hit) << c.x << "," << c.y;
    }
}

}  // namespace
