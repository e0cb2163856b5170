// SPDX-License-Identifier: GPL-2.0-or-later
// Presentation and fades at 640 x 480, against a plain copy of one screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/memory.h"
#include "video/transparent.h"
#include "video/video.h"

namespace {

// Times the presenting of frames and the setting of one fade level. MainScreen powers on a
// headless machine, adds five sprites and presents them once, so a benchmark that uses it starts
// timing after that first frame; its destructor takes everything down again. Pointer moves and
// forced full redraws are timed on it, next to a bare memcpy into the video memory. The fade
// benchmark works on a lone picture and powers on no machine.
constexpr size_t kScreenBytes = 640 * 480 * 2;

// A picture with a pattern; with `sparse`, most pixels are 0 as on a page of text.
Picture* Filled(int w, int h, bool sparse) {
    Picture* p = PictureAlloc(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sparse ink comes in runs of three pixels out of twelve, shifted three to the left on
            // each next row: x 0 to 2 on row 0, 9 to 11 on row 1.
            const bool ink = !sparse || ((x / 3 + y) % 4 == 0);
            // The low bit keeps an inked pixel from being 0, the value of the blank ones; without
            // it the pixel at (0, 0) would come out as 0.
            PicturePixels(p)[y * w + x] = ink ? static_cast<uint16_t>((x * 31 + y * 7) | 1) : 0;
        }
    return p;
}

// The main screen: panel, page, title, counter and pointer, on a headless machine.
struct MainScreen {
    MainScreen() {
        MachineConfig config;
        config.display = DisplayKind::Headless;
        MachinePowerOn(config);
        ok = video.Init() == 1;
        // Filled in table order, since the calls below pick their pictures by index.
        for (auto& [w, h, sparse] : kPictures) pictures.push_back(Filled(w, h, sparse));
        video.AddSprite(pictures[0], 0, 0, 0, SPRITE_VISIBLE);
        video.AddSprite(pictures[1], 0, 80, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
        video.AddSprite(pictures[2], 115, 20, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
        video.AddSprite(pictures[3], 295, 420, 5, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
        pointer = video.AddSprite(pictures[4], 300, 200, 10, SPRITE_VISIBLE | SPRITE_TRANSPARENT);
        video.Present();
    }
    ~MainScreen() {
        // The video member is destroyed only after this body, when the pictures are freed and the
        // machine is off, so it is closed explicitly first.
        video.Close();
        for (Picture* p : pictures) PictureFree(p);
        MachinePowerOff();
    }
    struct Size { int w, h; bool sparse; };
    static constexpr Size kPictures[5] = {
        {640, 480, false}, {640, 320, true}, {410, 14, true}, {50, 14, true}, {16, 16, false}};
    CVideo video;
    std::vector<Picture*> pictures;
    SpriteId pointer = 0;
    bool ok = false;
};

void BM_ScreenCopyFloor(benchmark::State& state) {
    MainScreen screen;
    uint8_t* memory = LinearPtr(VesaGetState().linearAddress, kScreenBytes);
    std::vector<uint8_t> buffer(kScreenBytes, 0x5A);
    // After an error the timed loop does not run, so a null memory is never written to.
    if (!screen.ok || !memory) state.SkipWithError("no display");
    for (auto _ : state) {
        std::memcpy(memory, buffer.data(), kScreenBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}
BENCHMARK(BM_ScreenCopyFloor);

void BM_PresentPointerMove(benchmark::State& state) {
    MainScreen screen;
    if (!screen.ok) state.SkipWithError("no display");
    int step = 0;
    for (auto _ : state) {
        // Alternates between (305, 203) and (300, 200), so every iteration really moves the
        // pointer.
        step ^= 1;
        screen.video.MoveSprite(screen.pointer, 300 + 5 * step, 200 + 3 * step);
        screen.video.Present();
        benchmark::ClobberMemory();
    }
    // Counts a full screen per frame, however little was redrawn, so that the rate compares
    // directly with the plain copy's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}
BENCHMARK(BM_PresentPointerMove);

void BM_PresentWholeScreen(benchmark::State& state) {
    MainScreen screen;
    if (!screen.ok) state.SkipWithError("no display");
    for (auto _ : state) {
        screen.video.dirty.Add(Rect{0, 0, 639, 479});   // past the budget: the whole screen
        screen.video.Present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}
BENCHMARK(BM_PresentWholeScreen);

void BM_TransparentSetLevel(benchmark::State& state) {
    Picture* source = Filled(640, 480, false);
    CTransparent fade;
    fade.SetSource(source);
    int level = 0;
    for (auto _ : state) {
        fade.SetLevel(level);
        // Runs from 0 to 9 and starts again, so the time is an average over ten levels and no
        // level is set twice in a row.
        level = level == 9 ? 0 : level + 1;
        benchmark::DoNotOptimize(fade.GetPicture());
        benchmark::ClobberMemory();
    }
    fade.Release();
    PictureFree(source);
}
BENCHMARK(BM_TransparentSetLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
