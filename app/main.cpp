// SPDX-License-Identifier: GPL-2.0-or-later
// The reader: command line, start-up, frame loop and shutdown.
#include <cstdint>

#include "app/main.h"

#include "app/intro.h"
#include "app/mouse.h"
#include "app/music.h"
#include "app/panel.h"
#include "app/screen.h"
#include "ims/ims.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "video/video.h"
#include "viewer/document.h"

namespace {

bool IntroSwitchedOff(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (IsIntroSwitch(argv[i])) return true;
    }
    return false;
}

// The closing text ends at its first zero byte, and never goes past the entry.
void PrintClosingText(CResource* resource) {
    int32_t length = 0;
    const uint8_t* text = resource->Load(CLOSING_TEXT, &length);
    int32_t n = 0;
    while (n < length && text[n] != 0) ++n;
    ConWrite(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
}

void RunFrames(CMouse* mouse, CVideo* video, CPanel* panel) {
    for (;;) {
        mouse->Poll();
        panel->ReleaseHighlight();
        int hit = panel->HitTest(mouse->x, mouse->y);
        SpriteState cursor = video->GetSprite(panel->sprites.cursor);
        cursor.picture = panel->CursorPicture(hit, mouse->x);
        panel->HoverHighlight(hit);
        if (mouse->leftClick) panel->LeftClick(hit, mouse->x);
        if (mouse->rightClick) panel->RightClick();
        panel->Key();
        panel->CountdownStep();
        video->SetSprite(panel->sprites.cursor, cursor);
        // The pointer is the cursor picture's top-left pixel, the point the hit test used.
        video->MoveSprite(panel->sprites.cursor, mouse->x, mouse->y);
        WaitRetrace();
        int quit = panel->quit;
        video->Present();   // the frame that confirms the exit is still shown
        if (quit) return;
    }
}

}  // namespace

int ReaderMain(int argc, char** argv) {
    bool intro = !IntroSwitchedOff(argc, argv);

    CResource resource;
    CDocument document;
    CVideo video;
    CMouse mouse;
    ImsInitRecord sound;

    ImsFillDefaults(&sound);
    if (!ImsInit(&sound)) {
        ConPrintf("IMS initialization error.\n");
        return 0;
    }
    if (!resource.Open(ARCHIVE_NAME)) resource.Open(nullptr);
    if (!mouse.Init()) {
        resource.Close();
        ImsClose();
        return 0;
    }
    if (!video.Init()) {
        // The display layer has printed why; nothing of it may be used now.
        resource.Close();
        ImsClose();
        return 0;
    }
    mouse.Reinit();
    document.LoadFonts(&resource);
    if (intro) {
        PlayIntro(&resource, &video);
    } else {
        PlayMusic(FIRST_MODULE, &resource);
    }

    CPanel panel(&video, &document, &resource);
    panel.LoadPictures();
    panel.CreateSprites();
    document.Open(MAIN_MENU, 1, 0);
    panel.RefreshSprite(panel.sprites.page);

    panel.highlightSlot = HIGHLIGHT_NONE;
    panel.quit = 0;
    panel.exitCountdown = 0;
    RunFrames(&mouse, &video, &panel);

    panel.RemoveSprites();
    PlayMusic(SILENCE, &resource);
    ImsClose();
    video.Close();
    document.ReleaseFonts();
    mouse.Close();
    PrintClosingText(&resource);
    resource.Close();
    return 0;
}

