// SPDX-License-Identifier: GPL-2.0-or-later
// The sprite table, its dirty rectangles, and what Present puts into video memory.
#include <vector>

#include "tests/video/machine_fixture.h"
#include "tests/video/rect_print.h"
#include "video/video.h"

namespace {

Picture* Solid(int w, int h, uint16_t colour) {
    Picture* p = PictureAlloc(w, h);
    // The caller owns the result; tests hand it to Keep, which frees it at the end.
    for (int i = 0; i < w * h; ++i) PicturePixels(p)[i] = colour;
    return p;
}

// Pixel (x, y) is 0x100 * y + x + 1: tells which picture pixel landed where.
Picture* Numbered(int w, int h) {
    Picture* p = PictureAlloc(w, h);
    // Values repeat once x passes 255: (256, 0) and (0, 1) are both 0x101. The cast also wraps, so
    // (255, 255) becomes 0, the key value. The keyed pictures built from this are at most 8 rows
    // high or a single row, where no zero arises by itself.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PicturePixels(p)[y * w + x] = static_cast<uint16_t>(0x100 * y + x + 1);
    return p;
}

// Gives each test a powered machine, an initialised video object and a list of pictures to free.
// Sprite entries carry plain picture pointers and several sprites may share one picture, so
// ownership stays here and not with the table.
class Sprites : public MachineTest {
protected:
    void SetUp() override {
        PowerOn();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(video.Init(), 1);
    }
    void TearDown() override {
        // The order is the reverse of setting up: the table with its picture pointers goes first,
        // then the pictures, and the machine is switched off last.
        video.Close();
        for (Picture* p : pictures) PictureFree(p);
        MachineTest::TearDown();
    }
    // Returns its argument so that an allocation can be nested in an AddSprite call. Pass a
    // picture once only, because TearDown frees each entry.
    Picture* Keep(Picture* p) {
        pictures.push_back(p);
        return p;
    }
    std::vector<Rect> Dirty() const {
        // A negative count means the whole screen, and no rectangles can be read from it. The
        // marker equals no rectangle the tests expect, so a comparison fails instead of building a
        // vector from a negative range.
        if (video.dirty.count < 0) return {Rect{-1, -1, -1, -1}};
        return std::vector<Rect>(video.dirty.rects, video.dirty.rects + video.dirty.count);
    }
    // Layers in table order, which is also the drawing order, back to front.
    std::vector<int32_t> Layers() const {
        std::vector<int32_t> layers;
        for (int i = 0; i < video.spriteCount; ++i) layers.push_back(video.sprites[i].layer);
        return layers;
    }

    CVideo video;
    std::vector<Picture*> pictures;
};

using Rects = std::vector<Rect>;

TEST_F(Sprites, DrawingOrderFollowsLayersAtInsertion) {
    Picture* p = Keep(Solid(4, 4, 1));
    // The arguments are picture, x, y, layer and flags. Ids count up from 1 in order of adding,
    // whatever slot the entry gets: the third sprite has id 3 but lands in slot 0.
    const SpriteId a = video.AddSprite(p, 0, 0, 5, 0);
    const SpriteId b = video.AddSprite(p, 0, 0, 10, 0);
    const SpriteId c = video.AddSprite(p, 0, 0, 0, 0);
    EXPECT_EQ((std::vector<SpriteId>{a, b, c}), (std::vector<SpriteId>{1, 2, 3}));
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 5, 10}));
    EXPECT_EQ(video.sprites[0].id, c);
    const SpriteId d = video.AddSprite(p, 0, 0, 5, 0);   // after the first of layer 5
    EXPECT_EQ(video.sprites[2].id, d);

    // A new layer through SetSprite is stored but the entry stays; later adds compare with it.
    SpriteState s = video.GetSprite(c);
    s.layer = 7;
    video.SetSprite(c, s);
    EXPECT_EQ(video.sprites[0].id, c);
    EXPECT_EQ(Layers(), (std::vector<int32_t>{7, 5, 5, 10}));
    // Slot 3 shows that the place is sought from the end: 10 is above 6 and moves up, 5 is not, so
    // the search stops there. The 7 in slot 0 is never reached; a search from the front would have
    // stopped at it.
    const SpriteId e = video.AddSprite(p, 0, 0, 6, 0);
    EXPECT_EQ(Layers(), (std::vector<int32_t>{7, 5, 5, 6, 10}));
    EXPECT_EQ(video.sprites[3].id, e);
}

TEST_F(Sprites, LaterSpritesOfALayerAreDrawnOver) {
    video.AddSprite(Keep(Solid(640, 480, 0x0101)), 0, 0, 0, SPRITE_VISIBLE);
    video.AddSprite(Keep(Solid(10, 10, 0x1111)), 100, 100, 5, SPRITE_VISIBLE);
    video.AddSprite(Keep(Solid(10, 10, 0x2222)), 105, 100, 5, SPRITE_VISIBLE);
    video.AddSprite(Keep(Solid(4, 4, 0x3333)), 106, 101, 10, SPRITE_VISIBLE);
    video.AddSprite(Keep(Solid(10, 10, 0x4444)), 104, 100, 5, SPRITE_VISIBLE);   // under layer 10
    video.Present();
    EXPECT_EQ(ScreenPixel(99, 100), 0x0101);
    EXPECT_EQ(ScreenPixel(100, 100), 0x1111);
    EXPECT_EQ(ScreenPixel(104, 105), 0x4444);
    EXPECT_EQ(ScreenPixel(106, 101), 0x3333);
    // The 0x2222 square spans x 105 to 114 and the 0x4444 one 104 to 113. Both cover 113, where
    // the later one wins; 114 belongs to 0x2222 alone, and at 115 the panel shows.
    EXPECT_EQ(ScreenPixel(113, 100), 0x4444);
    EXPECT_EQ(ScreenPixel(114, 100), 0x2222);
    EXPECT_EQ(ScreenPixel(115, 100), 0x0101);
}

TEST_F(Sprites, WhatEachOperationDirties) {
    Picture* p = Keep(Solid(16, 16, 1));
    Picture* wide = Keep(Solid(32, 8, 1));
    // Init leaves the list at whole screen, where further rectangles are ignored. It has to be
    // emptied before single operations can be seen.
    video.dirty.Clear();
    const SpriteId hidden = video.AddSprite(p, 10, 10, 0, 0);
    EXPECT_EQ(Dirty(), Rects{});
    video.MoveSprite(hidden, 50, 50);                   // hidden: fields only
    EXPECT_EQ(video.GetSprite(hidden).x, 50);
    EXPECT_EQ(Dirty(), Rects{});
    video.HideSprite(hidden);
    EXPECT_EQ(Dirty(), Rects{});
    // The move made while hidden counts now: the rectangle is at the new place, and its inclusive
    // right edge is 50 + 16 - 1 = 65.
    video.ShowSprite(hidden);
    EXPECT_EQ(Dirty(), (Rects{{50, 50, 65, 65}}));
    video.ShowSprite(hidden);
    EXPECT_EQ(Dirty(), (Rects{{50, 50, 65, 65}}));

    video.dirty.Clear();
    const SpriteId id = video.AddSprite(p, 100, 100, 0, SPRITE_VISIBLE);
    EXPECT_EQ(Dirty(), (Rects{{100, 100, 115, 115}}));
    video.dirty.Clear();
    // Old and new place are 16 x 16 each, 512 pixels together. The union spans x 100 to 119, 20 x
    // 16 = 320, so one rectangle is cheaper.
    video.MoveSprite(id, 104, 100);                     // 512 >= 320: the union
    EXPECT_EQ(Dirty(), (Rects{{100, 100, 119, 115}}));
    video.dirty.Clear();
    // Here the union would span x 104 to 219, 116 x 16 = 1,856 pixels.
    video.MoveSprite(id, 204, 100);                     // 512 < 1,856: both apart
    EXPECT_EQ(Dirty(), (Rects{{104, 100, 119, 115}, {204, 100, 219, 115}}));

    video.dirty.Clear();
    video.SetSprite(id, video.GetSprite(id));           // unchanged: exactly its rectangle
    EXPECT_EQ(Dirty(), (Rects{{204, 100, 219, 115}}));

    video.dirty.Clear();
    SpriteState s = video.GetSprite(id);
    // The old rectangle is 16 x 16 and the new one 32 x 8, 512 pixels together. Their union is 32
    // x 16, also 512, and a tie goes to the union.
    s.picture = wide;
    s.flags = 0;                                        // hiding through SetSprite: both
    video.SetSprite(id, s);
    EXPECT_EQ(Dirty(), (Rects{{204, 100, 235, 115}}));

    video.dirty.Clear();
    s.flags = SPRITE_VISIBLE;                           // hidden made visible: the new one
    s.x = 300;
    video.SetSprite(id, s);
    EXPECT_EQ(Dirty(), (Rects{{300, 100, 331, 107}}));

    video.dirty.Clear();
    video.HideSprite(id);
    video.HideSprite(id);
    EXPECT_EQ(Dirty(), (Rects{{300, 100, 331, 107}}));

    video.dirty.Clear();
    video.ShowSprite(id);
    // Showing and removing dirty the same rectangle, which the list stores once. The sprite named
    // hidden has been visible since its ShowSprite above, so removing it dirties its place too.
    video.RemoveSprite(id);
    video.RemoveSprite(hidden);
    EXPECT_EQ(Dirty(), (Rects{{300, 100, 331, 107}, {50, 50, 65, 65}}));
}

TEST_F(Sprites, UnknownAndRemovedIdsAreIgnored) {
    Picture* p = Keep(Solid(8, 8, 1));
    const SpriteId a = video.AddSprite(p, 0, 0, 0, SPRITE_VISIBLE);
    const SpriteId b = video.AddSprite(p, 20, 0, 0, SPRITE_VISIBLE);
    const SpriteId c = video.AddSprite(p, 40, 0, 0, SPRITE_VISIBLE);
    video.RemoveSprite(b);
    ASSERT_EQ(video.spriteCount, 2);
    // The entries behind a removed one close up in order, which keeps the drawing order of the
    // rest.
    EXPECT_EQ(video.sprites[0].id, a);
    EXPECT_EQ(video.sprites[1].id, c);
    video.dirty.Clear();
    // A removed id, zero, and an id not yet given out must all behave alike.
    for (SpriteId gone : {b, SpriteId{0}, SpriteId{99}}) {
        video.RemoveSprite(gone);
        video.MoveSprite(gone, 5, 5);
        video.ShowSprite(gone);
        video.HideSprite(gone);
        // The state passed is visible and has a picture, so a write to some wrong entry would show
        // up in the dirty list.
        video.SetSprite(gone, SpriteState{SPRITE_VISIBLE, 0, 0, 0, p});
        const SpriteState s = video.GetSprite(gone);
        EXPECT_EQ(s.flags, 0u);
        EXPECT_EQ(s.layer, 0);
        EXPECT_EQ(s.x, 0);
        EXPECT_EQ(s.y, 0);
        EXPECT_EQ(s.picture, nullptr);
    }
    EXPECT_EQ(video.spriteCount, 2);
    EXPECT_EQ(Dirty(), Rects{});
    EXPECT_EQ(video.AddSprite(p, 0, 0, 0, 0), 4);   // ids are never reused
}

TEST_F(Sprites, TableGrowsByThirtyTwo) {
    Picture* p = Keep(Solid(1, 1, 1));
    EXPECT_EQ(video.spriteCapacity, 32);
    for (int i = 1; i <= 65; ++i) {
        // Descending layers: every add goes to the front, moving all the others up.
        ASSERT_EQ(video.AddSprite(p, i, 0, 100 - i, 0), i);
        // The table grows when an add finds it full: the 33rd sprite takes it to 64 and the 65th
        // to 96.
        const int32_t capacity = i <= 32 ? 32 : i <= 64 ? 64 : 96;
        EXPECT_EQ(video.spriteCapacity, capacity) << i;
    }
    EXPECT_EQ(video.spriteCapacity, 96);
    // Each sprite was put in front of the earlier ones, so slot 0 holds id 65 and slot 64 holds id
    // 1. This also proves that entries survive both growths.
    for (int i = 0; i < 65; ++i) EXPECT_EQ(video.sprites[i].id, 65 - i);
}

TEST_F(Sprites, IdsStartAgainAfterReinit) {
    Picture* p = Keep(Solid(1, 1, 1));
    video.AddSprite(p, 0, 0, 0, 0);
    EXPECT_EQ(video.AddSprite(p, 0, 0, 0, 0), 2);
    video.Close();
    // Closed: the table is gone, so every id is unknown and nothing is drawn.
    EXPECT_EQ(video.GetSprite(1).picture, nullptr);
    video.MoveSprite(1, 5, 5);
    video.RemoveSprite(2);
    // Zero is the failure result; it is not an id, as ids start at 1.
    EXPECT_EQ(video.AddSprite(p, 0, 0, 0, SPRITE_VISIBLE), 0);
    video.Present();
    ASSERT_EQ(video.Init(), 1);
    EXPECT_EQ(video.spriteCount, 0);
    EXPECT_EQ(video.AddSprite(p, 0, 0, 0, 0), 1);
}

TEST_F(Sprites, AddCenteredHalvesTowardsMinusInfinity) {
    struct Case { int w, h; int32_t x, y; } cases[] = {
        {100, 50, 270, 215}, {640, 480, 0, 0}, {641, 481, -1, -1}, {700, 500, -30, -10}, {1, 1, 319, 239}};
    // For 641 x 481 the offsets are -1 / 2, which plain integer division would turn into 0; the
    // expected value is -1. For 1 x 1, 639 / 2 gives 319 and 479 / 2 gives 239.
    for (const Case& c : cases) {
        const SpriteId id = video.AddCentered(Keep(Solid(c.w, c.h, 1)), SPRITE_VISIBLE);
        const SpriteState s = video.GetSprite(id);
        EXPECT_EQ(s.x, c.x) << c.w;
        EXPECT_EQ(s.y, c.y) << c.h;
        EXPECT_EQ(s.layer, 0);
        EXPECT_EQ(s.flags, SPRITE_VISIBLE);
    }
}

TEST_F(Sprites, OpaqueAndTransparentComposition) {
    Picture* panel = Keep(Solid(640, 480, 0x7BEF));
    Picture* keyed = Keep(Numbered(6, 2));
    PicturePixels(keyed)[1] = 0;                        // (1, 0) shows the panel
    PicturePixels(keyed)[6 + 4] = 0;                    // (4, 1) too
    video.AddSprite(panel, 0, 0, 0, SPRITE_VISIBLE);
    video.AddSprite(keyed, 10, 10, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    // Without SPRITE_TRANSPARENT a zero pixel is ordinary black and covers the panel.
    video.AddSprite(Keep(Solid(3, 3, 0)), 30, 30, 5, SPRITE_VISIBLE);                      // black
    video.AddSprite(Keep(Solid(3, 3, 0)), 40, 40, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT); // nothing
    video.AddSprite(Keep(Solid(3, 3, 0x5555)), 50, 50, 5, 0);                              // hidden
    video.AddSprite(Keep(PictureAlloc(0, 5)), 60, 60, 5, SPRITE_VISIBLE);                  // empty
    video.Present();
    EXPECT_EQ(ScreenPixel(10, 10), 0x0001);
    EXPECT_EQ(ScreenPixel(11, 10), 0x7BEF);
    EXPECT_EQ(ScreenPixel(15, 10), 0x0006);
    // Screen (13, 11) is picture pixel (3, 1): 0x100 * 1 + 3 + 1 = 0x0104.
    EXPECT_EQ(ScreenPixel(13, 11), 0x0104);
    EXPECT_EQ(ScreenPixel(14, 11), 0x7BEF);
    // One pixel past the right edge of the six-pixel row.
    EXPECT_EQ(ScreenPixel(16, 11), 0x7BEF);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(ScreenPixel(30 + d, 30 + d), 0x0000);
        EXPECT_EQ(ScreenPixel(40 + d, 40 + d), 0x7BEF);
        EXPECT_EQ(ScreenPixel(50 + d, 50 + d), 0x7BEF);
    }
    EXPECT_EQ(ScreenPixel(60, 60), 0x7BEF);
}

TEST_F(Sprites, KeyedRowsOfEveryWidth) {
    video.AddSprite(Keep(Solid(640, 480, 0x7BEF)), 0, 0, 0, SPRITE_VISIBLE);
    // Widths just below, at and above multiples of 8 and 16 exercise the leftover pixels at the
    // end of a row; 640 fills the screen width.
    const int widths[] = {1, 7, 8, 9, 15, 16, 17, 24, 31, 33, 47, 640};
    for (int i = 0; i < 12; ++i) {
        Picture* row = Keep(Numbered(widths[i], 1));
        for (int x = 0; x < widths[i]; x += 3) PicturePixels(row)[x] = 0;
        video.AddSprite(row, 0, 2 * i, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    }
    // A run of key pixels long enough to be skipped whole, then ink again.
    Picture* gap = Keep(Numbered(64, 1));
    for (int x = 0; x < 40; ++x) PicturePixels(gap)[x] = 0;
    video.AddSprite(gap, 0, 30, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    video.Present();
    // The check runs one pixel past each row, where the screen has room, to catch a copy that
    // writes too far.
    for (int i = 0; i < 12; ++i)
        for (int x = 0; x <= widths[i] && x < 640; ++x)
            ASSERT_EQ(ScreenPixel(x, 2 * i), x < widths[i] && x % 3 ? x + 1 : 0x7BEF) << widths[i] << " " << x;
    for (int x = 0; x < 66; ++x) ASSERT_EQ(ScreenPixel(x, 30), x >= 40 && x < 64 ? x + 1 : 0x7BEF) << x;
}

// Each keyed row copy this CPU runs, on every width up to a few vectors and every alignment
// of both rows. The source ends where the row does (a read past it is a sanitizer error);
// guard pixels around the destination must stay as they were.
TEST(KeyedRows, EveryCopyOnEveryWidthAndAlignment) {
    const KeyedRowCopy* copies = nullptr;
    const int n = KeyedRowCopies(&copies);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(copies[n - 1].name, "scalar");
    // The old value is larger than any source pixel, which is at most 140, so a wrongly copied
    // pixel cannot pass for an untouched one.
    constexpr int kGuard = 40, kOld = 0xBEEF;
    for (int k = 0; k < n; ++k)
        for (int count = 0; count <= 140; ++count)
            for (int dstOffset = 0; dstOffset < 32; ++dstOffset) {
                // As 7 is odd, the 32 destination offsets give 32 different source offsets. The
                // two are equal only at 0 and 16, so most passes have rows aligned differently
                // from each other.
                const int srcOffset = (dstOffset * 7) % 32;
                std::vector<uint16_t> src(static_cast<size_t>(srcOffset + count));
                for (int i = 0; i < count; ++i) {
                    // Single key pixels, and a run of 70 that covers whole vectors of any size.
                    const bool key = i % 5 == 1 || (i >= 50 && i < 120);
                    src[static_cast<size_t>(srcOffset + i)] = key ? 0 : static_cast<uint16_t>(i + 1);
                }
                std::vector<uint16_t> dst(static_cast<size_t>(dstOffset + count + kGuard), kOld);
                copies[k].copy(dst.data() + dstOffset, src.data() + srcOffset, count);
                for (int i = 0; i < static_cast<int>(dst.size()); ++i) {
                    const int at = i - dstOffset;
                    // Inside the row a non-zero source pixel must arrive; key pixels, the pixels
                    // before the row and the guard after it must keep the old value.
                    const int want = at >= 0 && at < count && src[static_cast<size_t>(srcOffset + at)]
                                         ? src[static_cast<size_t>(srcOffset + at)] : kOld;
                    ASSERT_EQ(dst[static_cast<size_t>(i)], want)
                        << copies[k].name << " count " << count << " offsets " << srcOffset << ","
                        << dstOffset << " pixel " << at;
                }
            }
}

TEST_F(Sprites, MovedPointerIsRedrawnOverThePanel) {
    Picture* panel = Keep(Numbered(640, 480));
    Picture* pointer = Keep(Solid(16, 16, 0xFFFF));
    PicturePixels(pointer)[0] = 0;
    video.AddSprite(panel, 0, 0, 0, SPRITE_VISIBLE);
    const SpriteId id = video.AddSprite(pointer, 100, 100, 10, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    video.Present();
    EXPECT_EQ(ScreenPixel(100, 100), PicturePixels(panel)[100 * 640 + 100]);
    EXPECT_EQ(ScreenPixel(101, 100), 0xFFFF);
    // The places overlap: x 100 to 115 before and 104 to 119 after. The strip left behind has to
    // show the panel again.
    video.MoveSprite(id, 104, 102);
    video.Present();
    EXPECT_EQ(video.dirty.count, 0);
    // The window takes in both places and a border around them; the new top left corner is a key
    // pixel and shows the panel.
    for (int y = 98; y < 120; ++y)
        for (int x = 98; x < 122; ++x) {
            const bool under = x >= 104 && x < 120 && y >= 102 && y < 118 && !(x == 104 && y == 102);
            ASSERT_EQ(ScreenPixel(x, y), under ? 0xFFFF : PicturePixels(panel)[y * 640 + x]) << x << "," << y;
        }
}

TEST_F(Sprites, SpritesPartlyOffScreenAreClipped) {
    video.AddSprite(Keep(Solid(640, 480, 0x0F0F)), 0, 0, 0, SPRITE_VISIBLE);
    Picture* n = Keep(Numbered(8, 8));
    video.AddSprite(n, -4, -3, 5, SPRITE_VISIBLE);
    video.AddSprite(n, 636, 477, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    video.AddSprite(n, 700, 100, 5, SPRITE_VISIBLE);
    // The bottom row would be 2147483645 + 7, beyond the largest 32-bit int, so this entry tests
    // that clipping copes with extreme coordinates.
    video.AddSprite(n, -2147483647, 2147483645, 5, SPRITE_VISIBLE);
    Picture* big = Keep(Numbered(700, 500));
    // Added hidden, so the first Present leaves it out. Being the last of layer 0, it comes after
    // the panel in the table.
    const SpriteId centred = video.AddCentered(big, 0);
    video.Present();
    EXPECT_EQ(ScreenPixel(0, 0), 0x0304 + 1);           // picture pixel (4, 3)
    EXPECT_EQ(ScreenPixel(3, 4), 0x0707 + 1);
    EXPECT_EQ(ScreenPixel(4, 0), 0x0F0F);
    EXPECT_EQ(ScreenPixel(636, 477), 0x0001);
    EXPECT_EQ(ScreenPixel(639, 479), 0x0203 + 1);
    EXPECT_EQ(ScreenPixel(635, 479), 0x0F0F);

    // (-30, -10), cut on every side; it lies on layer 0 over the panel, under the others.
    video.ShowSprite(centred);
    video.Present();
    // The origin (-30, -10) turns screen (x, y) into picture pixel (x + 30, y + 10). The cast
    // wraps just as in Numbered: screen (0, 479) gives 0x100 * 489 + 31, cut to 0xE91F.
    auto bigPixel = [](int x, int y) { return static_cast<uint16_t>(0x100 * (y + 10) + x + 30 + 1); };
    EXPECT_EQ(ScreenPixel(100, 100), bigPixel(100, 100));
    EXPECT_EQ(ScreenPixel(639, 0), bigPixel(639, 0));
    EXPECT_EQ(ScreenPixel(0, 479), bigPixel(0, 479));
    EXPECT_EQ(ScreenPixel(0, 0), 0x0304 + 1);
}

TEST_F(Sprites, PresentCopiesOnlyWhenThereAreSprites) {
    // Empty table: nothing composed or copied, and the list stays as it was.
    video.backBuffer[0] = 0x1234;
    video.Present();
    EXPECT_EQ(ScreenPixel(0, 0), 0);
    // Still whole screen, so the first Present that has a sprite composes everything.
    EXPECT_EQ(video.dirty.count, -1);

    Picture* dot = Keep(Solid(1, 1, 0x4321));
    video.AddSprite(dot, 5, 0, 0, SPRITE_VISIBLE);
    video.Present();                                    // whole screen: the back buffer as it is
    EXPECT_EQ(ScreenPixel(0, 0), 0x1234);
    EXPECT_EQ(ScreenPixel(5, 0), 0x4321);
    EXPECT_EQ(ScreenPixel(6, 0), 0);                    // cleared at Init
    EXPECT_EQ(video.dirty.count, 0);
    EXPECT_EQ(video.dirty.areaSum, 0);

    // Nothing dirty: nothing composed, but the whole buffer is copied again.
    video.backBuffer[5] = 0x0777;
    // The last pixel of the buffer, to show that the copy reaches its end.
    video.backBuffer[640 * 479 + 639] = 0x0888;
    // The writes above went past the dirty list, so the dot at (5, 0) is not drawn again and
    // 0x0777 stays.
    video.Present();
    EXPECT_EQ(ScreenPixel(5, 0), 0x0777);
    EXPECT_EQ(ScreenPixel(639, 479), 0x0888);
}

TEST_F(Sprites, TransparentOverUncoveredAreaKeepsOldPixels) {
    Picture* panel = Keep(Solid(100, 100, 0x1111));
    const SpriteId p = video.AddSprite(panel, 0, 0, 0, SPRITE_VISIBLE);
    video.Present();
    video.RemoveSprite(p);                              // the back buffer is never cleared
    Picture* keyed = Keep(Solid(4, 1, 0x2222));
    PicturePixels(keyed)[2] = 0;
    video.AddSprite(keyed, 10, 10, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    // The removed panel's area is dirty, but no opaque sprite covers it now. The key pixel at (12,
    // 10) and the rest of the area therefore keep what the last composition left.
    video.Present();
    EXPECT_EQ(ScreenPixel(11, 10), 0x2222);
    EXPECT_EQ(ScreenPixel(12, 10), 0x1111);
    EXPECT_EQ(ScreenPixel(50, 50), 0x1111);
}

}  // namespace
