// SPDX-License-Identifier: GPL-2.0-or-later
// The main screen's answers to the reader: hit codes, cursor pictures, button highlights,
// clicks, keys and the two-step exit.
#pragma once
#include <cstdint>

#include "app/screen.h"
#include "video/video.h"

class CDocument;
class CResource;
struct Link;
struct Picture;

// Panel rows first, then the links in table order; bounds are outside.
int PanelHitTest(const Link* links, int32_t x, int32_t y);

// The shell's pictures, in load order.
struct ShellPictures {
    const Picture* panel;
    const Picture* linkPointer;
    const Picture* previousPointer;
    const Picture* nextPointer;
    const Picture* help;
    const Picture* music;
    const Picture* menu;
    const Picture* back;
    const Picture* exit;
};

// The ten sprites of the main screen, in creation order.
struct ShellSprites {
    SpriteId panel;
    SpriteId cursor;
    SpriteId page;
    SpriteId title;
    SpriteId counter;
    SpriteId help;
    SpriteId music;
    SpriteId menu;
    SpriteId back;
    SpriteId exit;
};

class CPanel {
public:
    CPanel(CVideo* video, CDocument* document, CResource* resource);

    void LoadPictures();          // the nine pictures, kept until CResource::Close
    void CreateSprites();         // the ten sprites
    void RemoveSprites();

    // The frame's steps, in the order the frame loop runs them.
    void ReleaseHighlight();
    int HitTest(int32_t x, int32_t y) const;
    const Picture* CursorPicture(int hit, int32_t x) const;
    void HoverHighlight(int hit);
    void LeftClick(int hit, int32_t x);
    void RightClick();
    void Key();                   // at most one key, when one is waiting
    void CountdownStep();

    void RefreshSprite(SpriteId id);

    CVideo* video;
    CDocument* document;
    CResource* resource;
    ShellPictures pictures{};
    ShellSprites sprites{};
    int32_t highlightSlot = HIGHLIGHT_NONE;  // 0 Help, 1 Music, 2 Menu, 3 Back
    int32_t exitCountdown = 0;               // frames in which a second request quits
    int32_t quit = 0;

private:
    void ShowHighlight(int32_t slot);
    void BackCommand();           // Back with its highlight
    void OpenDocument(const char* name, int32_t page);
    void TurnPage(bool forward);
    void ExitRequest(int32_t window);
    void RefreshAll();
    void RefreshPage();
    SpriteId ButtonSprite(int32_t slot) const;
};
