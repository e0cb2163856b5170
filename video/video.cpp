// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "machine/runtime.h"

namespace {

// Keeps a table of sprites and composes them into a 16-bit back buffer, redrawing only what has
// changed. Adding, removing, moving, showing, hiding or setting a sprite notes the screen
// rectangles it touches in dirty. Present draws the parts of visible sprites that meet those
// rectangles, in table order, so later entries paint over earlier ones, then copies the buffer to
// the display and clears dirty. Init has to succeed first: without it AddSprite returns 0 and Find
// knows no id.
constexpr int32_t kTableStep = 32;

int32_t Saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The screen area a picture covers at (x, y). A missing picture covers nothing.
Rect CoverRect(int32_t x, int32_t y, const Picture* p) {
    // Summed in 64 bits and then saturated, since x + w can pass INT32_MAX. Edges are inclusive: x
    // = 10 with width 5 gives right = 14, and width 0 gives 9, left of the left edge.
    const int64_t w = p ? p->width : 0, h = p ? p->height : 0;
    return Rect{x, y, Saturate(x + w - 1), Saturate(y + h - 1)};
}

int64_t Area(const Rect& r) {
    return RectEmpty(r) ? 0 : RectArea(r);
}

}  // namespace

CVideo::CVideo()
    : initialised(0), displayMode{}, backBuffer(nullptr), nextId(1), sprites(nullptr),
      spriteCount(0), spriteCapacity(0), dirty() {}

CVideo::~CVideo() {
    Close();
}

int CVideo::Init() {
    if (initialised) return 1;
    if (!VesaDetect()) return 0;
    if (!VesaSetMode(0x111, 1, &displayMode)) {
        VesaClose();   // the transfer block and the lists go at once; the display is unchanged
        return 0;
    }

    // The compositor addresses lineWidth x yResolution pixels; never allocate less than that.
    size_t bytes = static_cast<size_t>(displayMode.bufferBytes);
    const size_t composed = size_t{2} * static_cast<size_t>(displayMode.lineWidth) *
                            static_cast<size_t>(displayMode.yResolution);
    if (composed > bytes) bytes = composed;
    // Zeroed because Present never clears the buffer: a pixel no sprite has covered yet keeps this
    // value.
    backBuffer = static_cast<uint16_t*>(std::calloc(1, bytes));
    sprites = static_cast<SpriteEntry*>(std::malloc(kTableStep * sizeof(SpriteEntry)));
    if (backBuffer && sprites) {
        spriteCount = 0;
        spriteCapacity = kTableStep;
        nextId = 1;
        // Half the screen's pixels, 153600 for 640 x 480, worked out in 64 bits and capped so that
        // the cast cannot overflow.
        const int64_t budget = int64_t{displayMode.lineWidth / 2} * displayMode.yResolution;
        dirty.Reset(Rect{0, 0, displayMode.lineWidth - 1, displayMode.yResolution - 1},
                    static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)));
        initialised = 1;
        return 1;
    }
    // Close returns at once while initialised is 0, so it is set first; free accepts the null
    // pointer of whichever allocation failed.
    initialised = 1;
    Close();
    ConPrintf(" \xFE Critical error: No memory for screen buffer.\n");
    return 0;
}

void CVideo::Close() {
    if (!initialised) return;
    std::free(backBuffer);
    std::free(sprites);
    backBuffer = nullptr;
    sprites = nullptr;
    VesaClose();
    initialised = 0;
}

// A closed display has no table (spriteCount outlives Close): every id is unknown then.
SpriteEntry* CVideo::Find(SpriteId id) {
    if (!initialised) return nullptr;
    for (int32_t i = 0; i < spriteCount; ++i)
        if (sprites[i].id == id) return &sprites[i];
    return nullptr;
}

const SpriteEntry* CVideo::Find(SpriteId id) const {
    if (!initialised) return nullptr;
    for (int32_t i = 0; i < spriteCount; ++i)
        if (sprites[i].id == id) return &sprites[i];
    return nullptr;
}

// Two far-apart rectangles go in separately, close or overlapping ones as their union.
void CVideo::DirtyOldAndNew(const Rect& before, const Rect& after) {
    const Rect both{before.left < after.left ? before.left : after.left,
                    before.top < after.top ? before.top : after.top,
                    before.right > after.right ? before.right : after.right,
                    before.bottom > after.bottom ? before.bottom : after.bottom};
    // With 10 x 10 rectangles moved 100 columns apart, 100 + 100 is less than the union's 1100, so
    // both go in alone; moved by 2, 200 is not less than 120, so the union does.
    if (Area(before) + Area(after) < Area(both)) {
        dirty.Add(before);
        dirty.Add(after);
    } else {
        dirty.Add(both);
    }
}

SpriteId CVideo::AddSprite(const Picture* picture, int32_t x, int32_t y, int32_t layer,
                           uint32_t flags) {
    if (!initialised) return 0;
    const SpriteId id = nextId++;
    if (spriteCount == spriteCapacity) {
        const int32_t capacity = spriteCapacity + kTableStep;
        auto* grown = static_cast<SpriteEntry*>(
            std::realloc(sprites, static_cast<size_t>(capacity) * sizeof(SpriteEntry)));
        // A failed realloc leaves the old block in sprites, so Close can still free it; the whole
        // display goes down with it.
        if (!grown) {
            Close();
            ConPrintf(" \xFE Critical error: No memory.\n");
            return 0;
        }
        // The block may have moved: a SpriteEntry pointer taken before this is no longer valid.
        sprites = grown;
        spriteCapacity = capacity;
    }
    int32_t slot = spriteCount++;
    // Higher layers shift up by one. Equal layers stay put, so the newcomer lands after them and
    // is drawn on top: 5 added to layers 0, 5, 5, 9 gets slot 3.
    while (slot > 0 && sprites[slot - 1].layer > layer) {
        sprites[slot] = sprites[slot - 1];
        --slot;
    }
    sprites[slot] = SpriteEntry{id, flags, layer, x, y, picture};
    if (flags & SPRITE_VISIBLE) dirty.Add(CoverRect(x, y, picture));
    return id;
}

SpriteId CVideo::AddCentered(const Picture* picture, uint32_t flags) {
    const int32_t w = picture ? picture->width : 0, h = picture ? picture->height : 0;
    // A picture 200 wide on a 640 pixel line starts at 220; one of 700 starts at -30 and hangs
    // over both sides equally.
    return AddSprite(picture, (displayMode.lineWidth - w) >> 1, (displayMode.yResolution - h) >> 1,
                     0, flags);
}

void CVideo::RemoveSprite(SpriteId id) {
    SpriteEntry* e = Find(id);
    if (!e) return;
    if (e->flags & SPRITE_VISIBLE) dirty.Add(CoverRect(e->x, e->y, e->picture));
    const int32_t slot = static_cast<int32_t>(e - sprites);
    // Closing the gap keeps the paint order. With 5 sprites and slot 2, two entries move; for the
    // last slot none do.
    std::memmove(e, e + 1, static_cast<size_t>(spriteCount - slot - 1) * sizeof(SpriteEntry));
    --spriteCount;
}

void CVideo::MoveSprite(SpriteId id, int32_t x, int32_t y) {
    SpriteEntry* e = Find(id);
    if (!e) return;
    // Needs the old place, so it comes before x and y change. A hidden sprite leaves no dirt;
    // ShowSprite adds its place later.
    if (e->flags & SPRITE_VISIBLE)
        DirtyOldAndNew(CoverRect(e->x, e->y, e->picture), CoverRect(x, y, e->picture));
    e->x = x;
    e->y = y;
}

void CVideo::ShowSprite(SpriteId id) {
    SpriteEntry* e = Find(id);
    if (!e || (e->flags & SPRITE_VISIBLE)) return;
    dirty.Add(CoverRect(e->x, e->y, e->picture));
    e->flags |= SPRITE_VISIBLE;
}

void CVideo::HideSprite(SpriteId id) {
    SpriteEntry* e = Find(id);
    if (!e || !(e->flags & SPRITE_VISIBLE)) return;
    dirty.Add(CoverRect(e->x, e->y, e->picture));
    e->flags &= ~SPRITE_VISIBLE;
}

void CVideo::SetSprite(SpriteId id, const SpriteState& state) {
    SpriteEntry* e = Find(id);
    if (!e) return;
    const Rect after = CoverRect(state.x, state.y, state.picture);
    // A visible sprite dirties its old and new place even if the new state hides it; a hidden one
    // only when it becomes visible.
    if (e->flags & SPRITE_VISIBLE)
        DirtyOldAndNew(CoverRect(e->x, e->y, e->picture), after);
    else if (state.flags & SPRITE_VISIBLE)
        dirty.Add(after);
    e->flags = state.flags;
    e->layer = state.layer;
    e->x = state.x;
    e->y = state.y;
    e->picture = state.picture;
}

SpriteState CVideo::GetSprite(SpriteId id) const {
    const SpriteEntry* e = Find(id);
    if (!e) return SpriteState{0, 0, 0, 0, nullptr};
    return SpriteState{e->flags, e->layer, e->x, e->y, e->picture};
}

void CVideo::Present() {
    // With an empty table nothing is copied and dirty is kept for a later call.
    if (!initialised || spriteCount == 0) return;
    for (int32_t i = 0; i < spriteCount; ++i) {
        const SpriteEntry& e = sprites[i];
        if (!(e.flags & SPRITE_VISIBLE) || !e.picture) continue;
        const Rect* pieces;
        const int n = dirty.Intersect(CoverRect(e.x, e.y, e.picture), &pieces);
        for (int k = 0; k < n; ++k) Draw(e, pieces[k]);
    }
    VesaCopyScreen(backBuffer);
    // Cleared only after the loop, as every sprite has to be tested against the same rectangles.
    dirty.Clear();
}

// One dirty piece of a sprite. Pieces lie inside the screen and inside the sprite, so neither
// the back buffer nor the picture is left.
void CVideo::Draw(const SpriteEntry& e, const Rect& r) {
    const Picture* p = e.picture;
    const size_t pitch = static_cast<size_t>(displayMode.lineWidth);
    const int32_t w = r.right - r.left + 1;
    // Skips what lies above and left of the piece: a sprite at y = -5 with a piece at top 0 starts
    // 5 rows down.
    const uint16_t* src = PicturePixels(p) + static_cast<size_t>(int64_t{r.top} - e.y) * p->width +
                          static_cast<size_t>(int64_t{r.left} - e.x);
    uint16_t* dst = backBuffer + static_cast<size_t>(r.top) * pitch + static_cast<size_t>(r.left);
    const bool keyed = (e.flags & SPRITE_TRANSPARENT) != 0;
    if (!keyed && static_cast<size_t>(w) == pitch && w == p->width) {
        // Whole rows on both sides: one block.
        std::memcpy(dst, src, static_cast<size_t>(w) * 2 * static_cast<size_t>(r.bottom - r.top + 1));
        return;
    }
    for (int32_t row = r.top; row <= r.bottom; ++row) {
        CopyPixelRow(dst, src, w, keyed);
        src += p->width;
        dst += pitch;
    }
}
