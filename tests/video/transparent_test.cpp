// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/transparent.h"

#include <gtest/gtest.h>

namespace {

// A source whose pixels are all distinct and non-zero.
Picture* Pattern(int width, int height) {
    Picture* p = PictureAlloc(width, height);
    for (int i = 0; i < width * height; ++i) PicturePixels(p)[i] = static_cast<uint16_t>(i + 1);
    return p;
}

// Counts the pixels a level left standing. It works because Pattern has no zeros, so a zero in the
// copy means a dropped pixel, unless a test zeroed the source itself.
int Kept(const Picture* copy) {
    int kept = 0;
    for (int i = 0; i < copy->width * copy->height; ++i) kept += PicturePixels(copy)[i] != 0;
    return kept;
}

TEST(Transparent, EveryLevelFollowsThePattern) {
    Picture* source = Pattern(7, 5);
    CTransparent fade;
    fade.SetSource(source);
    // Fetched once and read after each SetLevel: the levels are written into the same picture.
    Picture* copy = fade.GetPicture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 7);
    EXPECT_EQ(copy->height, 5);
    // Levels in any order: each result depends only on the source and the level.
    for (int level : {9, 0, 4, 5, 9, 5, 1, 8, 2, 3, 6, 7}) {
        fade.SetLevel(level);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Cells of each 3 x 3 tile are ranked 0 to 8 row by row, and level n keeps ranks
                // below n. Level 4 keeps the tile's top row and the first cell of the second.
                const bool keep = (y % 3) * 3 + (x % 3) < level;
                EXPECT_EQ(PicturePixels(copy)[y * 7 + x], keep ? PicturePixels(source)[y * 7 + x] : 0)
                    << "level " << level << " at " << x << "," << y;
            }
    }
    fade.Release();
    PictureFree(source);
}

TEST(Transparent, SmallSources) {
    Picture* one = Pattern(1, 1);
    Picture* two = Pattern(2, 2);
    CTransparent fade;
    // A 2 x 2 picture has the ranks 0, 1, 3 and 4. Rank 2 is absent, so levels 2 and 3 both keep
    // two pixels, and from level 5 on all four stay.
    const int keptTwo[10] = {0, 1, 2, 2, 3, 4, 4, 4, 4, 4};
    for (int level = 0; level < 10; ++level) {
        fade.SetSource(one);
        fade.SetLevel(level);
        EXPECT_EQ(Kept(fade.GetPicture()), level >= 1 ? 1 : 0) << level;
        fade.SetSource(two);   // frees the first copy
        fade.SetLevel(level);
        EXPECT_EQ(Kept(fade.GetPicture()), keptTwo[level]) << level;
    }
    // The sources remain the test's to free; CTransparent frees its copies.
    PictureFree(one);
    PictureFree(two);
}

TEST(Transparent, ZeroSourcePixelsStayZeroAndLevelsAreClamped) {
    Picture* source = Pattern(3, 3);
    PicturePixels(source)[0] = 0;
    CTransparent fade;
    fade.SetSource(source);
    fade.SetLevel(12);                     // taken as 9
    // Level 9 keeps all nine cells, but one source pixel is zero already, which leaves eight.
    EXPECT_EQ(Kept(fade.GetPicture()), 8);
    EXPECT_EQ(PicturePixels(fade.GetPicture())[0], 0);
    fade.SetLevel(-3);                     // taken as 0
    EXPECT_EQ(Kept(fade.GetPicture()), 0);
    PictureFree(source);
}

TEST(Transparent, EmptyObject) {
    CTransparent fade;
    fade.Release();
    fade.SetLevel(5);                      // no source: nothing to fill
    EXPECT_EQ(fade.GetPicture(), nullptr);
    fade.SetSource(nullptr);
    EXPECT_EQ(fade.GetPicture(), nullptr);
    EXPECT_EQ(fade.source, nullptr);
    Picture* empty = PictureAlloc(0, 0);
    // A source without pixels still gives a picture, unlike a null source.
    fade.SetSource(empty);
    fade.SetLevel(9);
    ASSERT_NE(fade.GetPicture(), nullptr);
    EXPECT_EQ(fade.GetPicture()->width, 0);
    fade.Release();
    EXPECT_EQ(fade.source, nullptr);
    EXPECT_EQ(fade.picture, nullptr);
    PictureFree(empty);
}

}  // namespace
