// SPDX-License-Identifier: GPL-2.0-or-later
// The screen as a stack of sprites over a back buffer in ordinary memory. Changes are recorded
// as dirty rectangles; Present recomposes only those and copies the whole buffer to the screen.
#pragma once
#include <cstdint>

#include "video/dirty_list.h"
#include "video/picture.h"
#include "video/vesa.h"

using SpriteId = int32_t;   // 0 is never a valid id
constexpr uint32_t SPRITE_VISIBLE = 1, SPRITE_TRANSPARENT = 2;

struct SpriteState {
    uint32_t flags;
    int32_t layer;
    int32_t x;
    int32_t y;
    const Picture* picture;   // borrowed
};

struct SpriteEntry {
    SpriteId id;
    uint32_t flags;
    int32_t layer;
    int32_t x;
    int32_t y;
    const Picture* picture;
};

class CVideo {
public:
    CVideo();
    ~CVideo();   // closes

    int Init();     // mode 0x111; 1 when ready for sprites
    void Close();   // back to the mode found at start; harmless when closed

    // Sprites. Ids not in the table are ignored. Pictures are borrowed and must outlive them.
    SpriteId AddSprite(const Picture* picture, int32_t x, int32_t y, int32_t layer, uint32_t flags);
    SpriteId AddCentered(const Picture* picture, uint32_t flags);   // layer 0
    void RemoveSprite(SpriteId id);
    void MoveSprite(SpriteId id, int32_t x, int32_t y);
    void ShowSprite(SpriteId id);
    void HideSprite(SpriteId id);
    // Replaces all five fields in place; dirties the old and the new rectangle when the sprite
    // was visible, and the new one when a hidden sprite becomes visible.
    void SetSprite(SpriteId id, const SpriteState& state);
    SpriteState GetSprite(SpriteId id) const;   // all zeros for an unknown id

    // Composes the visible sprites into the dirty areas, copies the back buffer to video memory
    // and empties the dirty list. Nothing at all while the table is empty. Never allocates.
    void Present();

    int32_t initialised;
    DisplayMode displayMode;
    uint16_t* backBuffer;   // lineWidth x yResolution pixels
    SpriteId nextId;
    SpriteEntry* sprites;
    int32_t spriteCount;
    int32_t spriteCapacity;
    DirtyList dirty;

private:
    SpriteEntry* Find(SpriteId id);
    const SpriteEntry* Find(SpriteId id) const;
    void DirtyOldAndNew(const Rect& before, const Rect& after);
    void Draw(const SpriteEntry& e, const Rect& piece);
};
