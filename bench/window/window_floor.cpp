// SPDX-License-Identifier: GPL-2.0-or-later
// The floors of the window's costs: SDL and the machine's window renderer alone, in a window of
// the size the reader's first gets on this screen, with the renderer the machine picks.
//   window_floor ROWS [integer]   ROWS rows of the 640 x 480 screen changed and shown 60 times a
//                                 second, sharp or integer scaling (0: one frame, then waiting
//                                 for events)
//   window_floor copy             the machine's way of idling in one thread: one frame, then the
//                                 window's events taken and a whole 640 x 480 x 16 screen copied
//                                 once a refresh
//   window_floor work             the program's own work alone on a screen where nothing moves:
//                                 one frame, then one copy of the whole screen and one wake-up a
//                                 refresh, the window left alone
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window_geometry.h"
#include "window_renderer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// The copy of the screen a refresh, kept by the compiler.
void CopyScreen(std::vector<uint16_t>* video, const std::vector<uint16_t>& back) {
    std::memcpy(video->data(), back.data(), video->size() * 2);
    asm volatile("" : : "r"(video->data()) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "0";
    const bool copy = std::strcmp(mode, "copy") == 0, work = std::strcmp(mode, "work") == 0;
    const int rows = std::clamp(copy || work ? 0 : std::atoi(mode), 0, kHeight);
    const Scaling scaling = argc > 2 && std::strcmp(argv[2], "integer") == 0 ? Scaling::Integer : Scaling::Sharp;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // SIGTERM ends it, whether it takes events or not
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Rect usable{0, 0, kWidth, kHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const machine::Extent size = machine::FirstWindowSize({usable.w, usable.h}, 0, scaling);
    SDL_Window* window = SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                          size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    machine::WindowRenderer renderer;
    if (!window || !renderer.Open(window, scaling)) return 1;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0x0000AA);
    renderer.Update(pixels.data(), kWidth, {kWidth, kHeight}, 0, kHeight);
    renderer.Present(true);
    std::vector<uint16_t> back(size_t(kWidth) * kHeight, 0x1234), video(size_t(kWidth) * kHeight);
    if (work) {
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (;;) {
            CopyScreen(&video, back);
            next.tv_nsec += 16666667;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }
    const Uint64 period = SDL_GetPerformanceFrequency() / 60;
    Uint64 next = SDL_GetPerformanceCounter();
    for (uint32_t frame = 0;; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return 0;
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                renderer.Present(true);
        }
        if (copy) {
            CopyScreen(&video, back);
        } else if (rows == 0) {
            SDL_WaitEvent(nullptr);
            continue;
        } else {
            const int top = int(frame * 7 % uint32_t(kHeight - rows + 1));
            for (int i = top * kWidth; i < (top + rows) * kWidth; ++i) pixels[size_t(i)] = frame * 0x010203u + uint32_t(i);
            renderer.Update(pixels.data() + size_t(top) * kWidth, kWidth, {kWidth, kHeight}, top, top + rows);
            renderer.Present(false);
        }
        next += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(Uint32((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
}
