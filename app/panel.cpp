// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/panel.h"

#include "app/intro.h"
#include "app/music.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "video/picture.h"
#include "viewer/document.h"

namespace {

// Turns a frame's mouse and key input into actions on the document, the music and the sprites.
// RunFrames calls in a fixed order: the old highlight is released, the hit test yields a code, and
// that code picks the cursor picture, the hover highlight and the click's action, before the key
// and countdown steps. Pictures must be loaded before sprites are created from them, and a
// document change is followed by a refresh of its sprites.
bool Inside(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return x1 < x && x < x2 && y1 < y && y < y2;
}

}  // namespace

// Rows are tried before links, so a row wins where they overlap, and the lowest index wins within
// each list. The point (320, 415) lies in row 3, 130..471 by 408..429, and gives 240 + 3 = 243,
// HIT_BACK.
int PanelHitTest(const Link* links, int32_t x, int32_t y) {
    for (int row = 0; row < PANEL_ROW_COUNT; ++row) {
        const PanelRow& r = PANEL_ROWS[row];
        if (Inside(x, y, r.x1, r.y1, r.x2, r.y2)) return HIT_HELP + row;
    }
    for (int k = 0; k < HIT_LINK_COUNT; ++k) {
        const Link& l = links[k];
        if (Inside(x, y, l.x1, l.y1, l.x2, l.y2)) return k;
    }
    return HIT_NOTHING;
}

CPanel::CPanel(CVideo* video, CDocument* document, CResource* resource)
    : video(video), document(document), resource(resource) {}

void CPanel::LoadPictures() {
    pictures.panel = LoadShellPicture(resource, PANEL_PICTURE);
    pictures.linkPointer = LoadShellPicture(resource, LINK_POINTER_PICTURE);
    pictures.previousPointer = LoadShellPicture(resource, PREVIOUS_POINTER_PICTURE);
    pictures.nextPointer = LoadShellPicture(resource, NEXT_POINTER_PICTURE);
    pictures.help = LoadShellPicture(resource, HELP_PICTURE);
    pictures.music = LoadShellPicture(resource, MUSIC_PICTURE);
    pictures.menu = LoadShellPicture(resource, MENU_PICTURE);
    pictures.back = LoadShellPicture(resource, BACK_PICTURE);
    pictures.exit = LoadShellPicture(resource, EXIT_PICTURE);
}

void CPanel::CreateSprites() {
    const uint32_t shown = SPRITE_VISIBLE | SPRITE_TRANSPARENT;
    sprites.panel = video->AddCentered(pictures.panel, SPRITE_VISIBLE);
    sprites.cursor = video->AddSprite(pictures.linkPointer, CURSOR_START.x, CURSOR_START.y, CURSOR_LAYER, shown);
    sprites.page = video->AddSprite(document->pagePicture, PAGE_PLACE.x, PAGE_PLACE.y, DOCUMENT_LAYER, shown);
    sprites.title = video->AddSprite(document->titlePicture, TITLE_PLACE.x, TITLE_PLACE.y, DOCUMENT_LAYER, shown);
    sprites.counter =
        video->AddSprite(document->counterPicture, COUNTER_PLACE.x, COUNTER_PLACE.y, DOCUMENT_LAYER, shown);
    // The buttons and the exit sign start without SPRITE_VISIBLE and stay hidden until ShowSprite.
    sprites.help = video->AddSprite(pictures.help, HELP_PLACE.x, HELP_PLACE.y, DOCUMENT_LAYER, 0);
    sprites.music = video->AddSprite(pictures.music, MUSIC_PLACE.x, MUSIC_PLACE.y, DOCUMENT_LAYER, 0);
    sprites.menu = video->AddSprite(pictures.menu, MENU_PLACE.x, MENU_PLACE.y, DOCUMENT_LAYER, 0);
    sprites.back = video->AddSprite(pictures.back, BACK_PLACE.x, BACK_PLACE.y, DOCUMENT_LAYER, 0);
    sprites.exit = video->AddSprite(pictures.exit, EXIT_PLACE.x, EXIT_PLACE.y, DOCUMENT_LAYER, 0);
}

void CPanel::RemoveSprites() {
    const SpriteId order[10] = {sprites.panel, sprites.cursor, sprites.page, sprites.title,
                                sprites.counter, sprites.help, sprites.music, sprites.menu,
                                sprites.back, sprites.exit};
    for (SpriteId id : order) video->RemoveSprite(id);
}

// A slot is a hit code less HIT_HELP, so Menu is 242 - 240 = 2. Other values fall to Back, so
// callers rule out HIGHLIGHT_NONE first.
SpriteId CPanel::ButtonSprite(int32_t slot) const {
    switch (slot) {
        case 0: return sprites.help;
        case 1: return sprites.music;
        case 2: return sprites.menu;
        default: return sprites.back;
    }
}

// Called early in each frame, so a highlight goes out unless the hover step shows it again.
void CPanel::ReleaseHighlight() {
    if (highlightSlot != HIGHLIGHT_NONE) {
        video->HideSprite(ButtonSprite(highlightSlot));
        highlightSlot = HIGHLIGHT_NONE;
    }
}

int CPanel::HitTest(int32_t x, int32_t y) const {
    return PanelHitTest(document->links, x, y);
}

// Splits at the same column as a click on empty space: x = 319 shows the previous pointer, x = 320
// the next.
const Picture* CPanel::CursorPicture(int hit, int32_t x) const {
    if (hit != HIT_NOTHING) return pictures.linkPointer;
    return x < RIGHT_HALF_START ? pictures.previousPointer : pictures.nextPointer;
}

// At most one highlight is visible: another button's is hidden before this one shows.
void CPanel::ShowHighlight(int32_t slot) {
    if (highlightSlot != HIGHLIGHT_NONE && highlightSlot != slot) {
        video->HideSprite(ButtonSprite(highlightSlot));
    }
    video->ShowSprite(ButtonSprite(slot));
    highlightSlot = slot;
}

void CPanel::HoverHighlight(int hit) {
    // Exit and the corner, 244 and 245, lie outside this range and get no highlight.
    if (hit >= HIT_HELP && hit <= HIT_BACK) ShowHighlight(hit - HIT_HELP);
}

void CPanel::RefreshSprite(SpriteId id) {
    video->SetSprite(id, video->GetSprite(id));
}

void CPanel::RefreshAll() {
    RefreshSprite(sprites.page);
    RefreshSprite(sprites.title);
    RefreshSprite(sprites.counter);
}

void CPanel::RefreshPage() {
    RefreshSprite(sprites.page);
    RefreshSprite(sprites.counter);
}

void CPanel::OpenDocument(const char* name, int32_t page) {
    document->Open(name, page, 1);
    RefreshAll();
}

void CPanel::TurnPage(bool forward) {
    if (forward) {
        document->NextPage();
    } else {
        document->PreviousPage();
    }
    RefreshPage();
}

void CPanel::BackCommand() {
    document->Back();
    RefreshAll();
    // On a right click or Backspace the pointer may be anywhere, so Back is lit here; the next
    // frame's ReleaseHighlight clears it.
    ShowHighlight(HIT_BACK - HIT_HELP);
}

// The first request shows the exit sign and starts the countdown; another while it runs sets quit,
// whether by click or Esc. A click sets 40 and the same frame's CountdownStep leaves 39, so a
// request up to 39 frames later still quits.
void CPanel::ExitRequest(int32_t window) {
    if (exitCountdown != 0) {
        quit = 1;
        return;
    }
    video->ShowSprite(sprites.exit);
    exitCountdown = window;
}

void CPanel::LeftClick(int hit, int32_t x) {
    if (hit < HIT_LINK_COUNT) {
        const Link& link = document->links[hit];
        // Page 0 marks a link whose name is a module to play, not a document.
        if (link.page == 0) {
            PlayMusic(link.name, resource);
        } else {
            // The link's name may be rewritten by the open it starts.
            char name[DOC_NAME_BYTES];
            for (size_t i = 0; i < DOC_NAME_BYTES; ++i) name[i] = link.name[i];
            name[DOC_NAME_BYTES - 1] = 0;
            OpenDocument(name, link.page);
        }
        return;
    }
    switch (hit) {
        case HIT_HELP:
        case HIT_MUSIC:
        case HIT_MENU:
        case HIT_CORNER:
            // Back and Exit have a null document in their rows, hence their own cases. HIT_CORNER
            // reads row 245 - 240 = 5.
            OpenDocument(PANEL_ROWS[hit - HIT_HELP].document, 1);
            break;
        case HIT_BACK:
            // The hover step has already shown the Back highlight in this frame.
            document->Back();
            RefreshAll();
            break;
        case HIT_EXIT:
            ExitRequest(EXIT_CLICK_WINDOW);
            break;
        default:
            TurnPage(x >= RIGHT_HALF_START);
            break;
    }
}

void CPanel::RightClick() {
    BackCommand();
}

void CPanel::Key() {
    if (!DosKbhit()) return;
    int key = DosGetch();
    if (key == 0) {
        // The second read is made even for keys not handled here; otherwise the scan code would be
        // taken for a key of its own in a later frame.
        switch (DosGetch()) {
            case SCAN_F1: PlayMusic(FIRST_MODULE, resource); break;
            case SCAN_F2: PlayMusic(SECOND_MODULE, resource); break;
            case SCAN_F5: PlayMusic(SILENCE, resource); break;
            case SCAN_UP:
            case SCAN_LEFT: TurnPage(false); break;
            case SCAN_RIGHT:
            case SCAN_DOWN: TurnPage(true); break;
            default: break;
        }
        return;
    }
    if (key == KEY_BACKSPACE) {
        BackCommand();
    } else if (key == KEY_ESC) {
        ExitRequest(EXIT_KEY_WINDOW);
    }
}

void CPanel::CountdownStep() {
    if (exitCountdown > 0) {
        // The sign goes in the step that takes the count from 1 to 0, after which a request counts
        // as a first one again.
        if (exitCountdown == 1) video->HideSprite(sprites.exit);
        --exitCountdown;
    }
}
