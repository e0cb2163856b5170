#include "app/panel.h"

#include "app/intro.h"
#include "app/music.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "video/picture.h"
#include "viewer/document.h"

namespace {

struct PanelRow {
    int32_t x1, y1, x2, y2;
};

// Rows 240 to 245: Help, Music, Menu, Back, Exit, the top-left corner.
constexpr PanelRow kRows[6] = {
    {12, 445, 144, 480}, {531, 425, 602, 461}, {231, 457, 475, 480},
    {130, 408, 471, 429}, {592, 0, 640, 46},   {0, 0, 95, 24},
};

// The documents of the Help, Music, Menu and corner rows.
const char* RowDocument(int hit) {
    switch (hit) {
        case HIT_HELP: return "help.jqa";
        case HIT_MUSIC: return "music.jqa";
        case HIT_MENU: return "mainmenu.jqa";
        case HIT_CORNER: return "morvala.jqa";
        default: return nullptr;
    }
}

bool Inside(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return x1 < x && x < x2 && y1 < y && y < y2;
}

constexpr int kKeyBackspace = 8, kKeyEsc = 27;
constexpr int kScanF1 = 59, kScanF2 = 60, kScanF5 = 63, kScanUp = 72, kScanLeft = 75,
              kScanRight = 77, kScanDown = 80;

}  // namespace

int PanelHitTest(const Link* links, int32_t x, int32_t y) {
    for (int row = 0; row < 6; ++row) {
        const PanelRow& r = kRows[row];
        if (Inside(x, y, r.x1, r.y1, r.x2, r.y2)) return HIT_HELP + row;
    }
    for (int k = 0; k < HIT_LINK_COUNT; ++k) {
        const Link& l = links[k];
        if (Inside(x, y, l.x1, l.y1, l.x2, l.y2)) return k;
    }
    return HIT_NOTHING;
}

CPanel::CPanel(CVideo* video, CDocument* document, CResource* resource)
    : video_(video), document_(document), resource_(resource) {}

void CPanel::LoadPictures() {
    pictures.panel = LoadShellPicture(resource_, "n_panel.btm");
    pictures.linkPointer = LoadShellPicture(resource_, "n_strz_n.btm");
    pictures.previousPointer = LoadShellPicture(resource_, "n_strz_l.btm");
    pictures.nextPointer = LoadShellPicture(resource_, "n_strz_r.btm");
    pictures.help = LoadShellPicture(resource_, "n_help.btm");
    pictures.music = LoadShellPicture(resource_, "n_msx.btm");
    pictures.menu = LoadShellPicture(resource_, "n_menu.btm");
    pictures.back = LoadShellPicture(resource_, "n_back.btm");
    pictures.exit = LoadShellPicture(resource_, "n_exit.btm");
}

void CPanel::CreateSprites() {
    const uint32_t shown = SPRITE_VISIBLE | SPRITE_TRANSPARENT;
    sprites.panel = video_->AddCentered(pictures.panel, SPRITE_VISIBLE);
    sprites.cursor = video_->AddSprite(pictures.linkPointer, 320, 240, 10, shown);
    sprites.page = video_->AddSprite(document_->pagePicture, 0, 65, 5, shown);
    sprites.title = video_->AddSprite(document_->titlePicture, 30, 28, 5, shown);
    sprites.counter = video_->AddSprite(document_->counterPicture, 554, 28, 5, shown);
    sprites.help = video_->AddSprite(pictures.help, 54, 452, 5, 0);
    sprites.music = video_->AddSprite(pictures.music, 545, 438, 5, 0);
    sprites.menu = video_->AddSprite(pictures.menu, 347, 459, 5, 0);
    sprites.back = video_->AddSprite(pictures.back, 304, 412, 5, 0);
    sprites.exit = video_->AddSprite(pictures.exit, 600, 19, 5, 0);
}

void CPanel::RemoveSprites() {
    const SpriteId order[10] = {sprites.panel, sprites.cursor, sprites.page, sprites.title,
                                sprites.counter, sprites.help, sprites.music, sprites.menu,
                                sprites.back, sprites.exit};
    for (SpriteId id : order) video_->RemoveSprite(id);
}

SpriteId CPanel::ButtonSprite(int32_t slot) const {
    switch (slot) {
        case 0: return sprites.help;
        case 1: return sprites.music;
        case 2: return sprites.menu;
        default: return sprites.back;
    }
}

void CPanel::ReleaseHighlight() {
    if (highlightSlot != HIGHLIGHT_NONE) {
        video_->HideSprite(ButtonSprite(highlightSlot));
        highlightSlot = HIGHLIGHT_NONE;
    }
}

int CPanel::HitTest(int32_t x, int32_t y) const {
    return PanelHitTest(document_->links, x, y);
}

const Picture* CPanel::CursorPicture(int hit, int32_t x) const {
    if (hit != HIT_NOTHING) return pictures.linkPointer;
    return x <= 319 ? pictures.previousPointer : pictures.nextPointer;
}

// At most one highlight is visible: another button's is hidden before this one shows.
void CPanel::ShowHighlight(int32_t slot) {
    if (highlightSlot != HIGHLIGHT_NONE && highlightSlot != slot) {
        video_->HideSprite(ButtonSprite(highlightSlot));
    }
    video_->ShowSprite(ButtonSprite(slot));
    highlightSlot = slot;
}

void CPanel::HoverHighlight(int hit) {
    if (hit >= HIT_HELP && hit <= HIT_BACK) ShowHighlight(hit - HIT_HELP);
}

void CPanel::RefreshSprite(SpriteId id) {
    video_->SetSprite(id, video_->GetSprite(id));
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
    document_->Open(name, page, 1);
    RefreshAll();
}

void CPanel::TurnPage(bool forward) {
    if (forward) {
        document_->NextPage();
    } else {
        document_->PreviousPage();
    }
    RefreshPage();
}

void CPanel::BackCommand() {
    document_->Back();
    RefreshAll();
    ShowHighlight(HIT_BACK - HIT_HELP);
}

void CPanel::ExitRequest(int32_t window) {
    if (exitCountdown != 0) {
        quit = 1;
        return;
    }
    video_->ShowSprite(sprites.exit);
    exitCountdown = window;
}

void CPanel::LeftClick(int hit, int32_t x) {
    if (hit < HIT_LINK_COUNT) {
        const Link& link = document_->links[hit];
        if (link.page == 0) {
            PlayMusic(link.name, resource_);
        } else {
            // The link's name may be rewritten by the open it starts.
            char name[13];
            for (int i = 0; i < 13; ++i) name[i] = link.name[i];
            name[12] = 0;
            OpenDocument(name, link.page);
        }
        return;
    }
    switch (hit) {
        case HIT_HELP:
        case HIT_MUSIC:
        case HIT_MENU:
        case HIT_CORNER:
            OpenDocument(RowDocument(hit), 1);
            break;
        case HIT_BACK:
            // The hover step has already shown the Back highlight in this frame.
            document_->Back();
            RefreshAll();
            break;
        case HIT_EXIT:
            ExitRequest(40);
            break;
        default:
            TurnPage(x > 319);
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
        switch (DosGetch()) {
            case kScanF1: PlayMusic("music1.xm", resource_); break;
            case kScanF2: PlayMusic("music2.xm", resource_); break;
            case kScanF5: PlayMusic("silence", resource_); break;
            case kScanUp:
            case kScanLeft: TurnPage(false); break;
            case kScanRight:
            case kScanDown: TurnPage(true); break;
            default: break;
        }
        return;
    }
    if (key == kKeyBackspace) {
        BackCommand();
    } else if (key == kKeyEsc) {
        ExitRequest(20);
    }
}

void CPanel::CountdownStep() {
    if (exitCountdown > 0) {
        if (exitCountdown == 1) video_->HideSprite(sprites.exit);
        --exitCountdown;
    }
}
