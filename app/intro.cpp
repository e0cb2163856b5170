// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/intro.h"

#include <cstdint>

#include "app/music.h"
#include "app/screen.h"
#include "machine/ports.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "video/picture.h"
#include "video/transparent.h"
#include "video/video.h"

// Plays a fixed script of pictures, fades and pauses, timed by polling the millisecond clock and
// the retrace bit. Fades share one transparent picture: Start gives it a source and a sprite, In
// or Out steps its level with one presented frame per retrace, and Remove has to come before the
// next Start, since only the latest sprite id is kept. An overlay that should stay after its fade
// is handed to a plain sprite, which frees the fader for the next one.
void WaitRetrace() {
    // Lets a retrace already under way finish first. Without this, two calls in quick succession
    // could both return within the same retrace.
    while (inp(0x3DA) & 8) {
    }
    while (!(inp(0x3DA) & 8)) {
    }
}

const Picture* LoadShellPicture(CResource* resource, const char* name) {
    int32_t length = 0;
    uint8_t* bytes = resource->Load(name, &length);
    // A negative length becomes 0 here, as the cast to size_t would turn it into a huge one.
    return PictureOfBytes(bytes, length > 0 ? static_cast<size_t>(length) : 0);
}

namespace {

void Wait(uint32_t ms) {
    uint32_t start = DosMilliseconds();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms.
    while (DosMilliseconds() - start < ms) {
    }
}

// The intro's fades all share one CTransparent and one fade sprite at a time.
class CIntroFader {
public:
    explicit CIntroFader(CVideo* video) : video(video), sprite(-1) {}

    void Start(const Picture* picture, ScreenPlace at) {
        fade.SetSource(picture);
        // The sprite shows the fader's own picture, not the source, so a change of level needs no
        // new sprite.
        sprite = video->AddSprite(fade.GetPicture(), at.x, at.y, DOCUMENT_LAYER, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
    }
    void In() {
        // Ten levels make ten presented frames, so the retrace rate sets how long a fade lasts:
        // about a sixth of a second at 60 Hz.
        for (int level = 0; level <= 9; ++level) Step(level);
    }
    void Out() {
        for (int level = 9; level >= 0; --level) Step(level);
    }
    void Remove() { video->RemoveSprite(sprite); }

    CVideo* video;
    CTransparent fade;
    SpriteId sprite;

private:
    void Step(int level) {
        fade.SetLevel(level);
        // The sprite gets back the picture it already has, now at another level.
        video->SetSprite(sprite, video->GetSprite(sprite));
        // Presenting right after the retrace begins keeps the steps evenly paced, one to a
        // retrace.
        WaitRetrace();
        video->Present();
    }
};

const char* const kPictures[5] = {INTRO_TITLE_PICTURE, INTRO_TITLE_OVERLAY_PICTURE, INTRO_COVER_PICTURE,
                                  INTRO_COVER_JQ_PICTURE, INTRO_COVER_6_PICTURE};

}  // namespace

void PlayIntro(CResource* resource, CVideo* video) {
    const uint32_t overlay = SPRITE_VISIBLE | SPRITE_TRANSPARENT;
    CIntroFader fader(video);
    Wait(50);
    PlayMusic(FIRST_MODULE, resource);   // the music starts before any picture

    // All five pictures are loaded before the first is shown, so no fetch falls between the timed
    // steps.
    const Picture* title = LoadShellPicture(resource, kPictures[0]);
    const Picture* titleOverlay = LoadShellPicture(resource, kPictures[1]);
    const Picture* cover = LoadShellPicture(resource, kPictures[2]);
    const Picture* coverJq = LoadShellPicture(resource, kPictures[3]);
    const Picture* cover6 = LoadShellPicture(resource, kPictures[4]);

    SpriteId titleSprite = video->AddCentered(title, SPRITE_VISIBLE);
    video->Present();
    Wait(2000);

    fader.Start(titleOverlay, INTRO_TITLE_OVERLAY_PLACE);
    fader.In();
    Wait(1000);
    fader.Out();
    fader.Remove();
    Wait(1000);

    video->RemoveSprite(titleSprite);
    SpriteId coverSprite = video->AddCentered(cover, SPRITE_VISIBLE);
    video->Present();
    Wait(500);

    fader.Start(coverJq, INTRO_COVER_JQ_PLACE);
    fader.In();
    fader.Remove();
    // Takes the place of the fade sprite just removed, so this overlay stays up while the fader
    // works on the next.
    SpriteId jqSprite =
        video->AddSprite(coverJq, INTRO_COVER_JQ_PLACE.x, INTRO_COVER_JQ_PLACE.y, DOCUMENT_LAYER, overlay);

    fader.Start(cover6, INTRO_COVER_6_PLACE);
    fader.In();
    fader.Remove();
    SpriteId sixSprite =
        video->AddSprite(cover6, INTRO_COVER_6_PLACE.x, INTRO_COVER_6_PLACE.y, DOCUMENT_LAYER, overlay);

    // Nothing is presented before this wait: the screen shows the last fade step at level 9,
    // which is the whole overlay.
    Wait(3000);

    // The plain sprite gives way to a fade sprite that starts at level 9, the whole overlay.
    // Nothing is presented in between, so the exchange does not show.
    video->RemoveSprite(jqSprite);
    fader.Start(coverJq, INTRO_COVER_JQ_PLACE);
    fader.Out();
    fader.Remove();

    video->RemoveSprite(sixSprite);
    fader.Start(cover6, INTRO_COVER_6_PLACE);
    fader.Out();
    fader.Remove();

    // The cover stays on the screen until the main screen's first frame is presented.
    video->RemoveSprite(coverSprite);

    // Comes last because the sprites use these pictures; by now they have all been removed.
    for (const char* name : kPictures) resource->Release(name);
}
