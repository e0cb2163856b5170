// SPDX-License-Identifier: GPL-2.0-or-later
// The floor of a window's cost: SDL alone presenting a 640 x 480 texture as the machine's window
// does, with the renderer it picks, ROWS rows of it changed 60 times a second (0: one blue
// frame, then waiting for events). With "copy", one blue frame and then what the reader does
// on a screen where nothing moves: a whole 640 x 480 x 16 screen copied once a refresh.
//   window_floor ROWS | copy
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window_renderer.h"

int main(int argc, char** argv) {
    const bool copy = argc > 1 && std::strcmp(argv[1], "copy") == 0;
    const int rows = argc > 1 && !copy ? std::atoi(argv[1]) : 0;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? machine::CreateWindowRenderer(window) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
    if (!texture) return 1;
    std::vector<uint32_t> pixels(640 * 480, 0x0000AA);
    auto present = [&](int top, int count) {
        SDL_Rect band{0, top, 640, count};
        SDL_UpdateTexture(texture, &band, pixels.data() + top * 640, 640 * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    present(0, 480);
    std::vector<uint16_t> back(640 * 480, 0x1234), video(640 * 480);
    const Uint64 period = SDL_GetPerformanceFrequency() / 60;
    Uint64 next = SDL_GetPerformanceCounter();
    for (uint32_t frame = 0;; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        if (copy) {
            std::memcpy(video.data(), back.data(), video.size() * 2);
            asm volatile("" : : "r"(video.data()) : "memory");   // the copy is kept
        } else if (rows <= 0) {
            SDL_WaitEvent(nullptr);
            continue;
        } else {
            const int top = int(frame * 7 % (480 - rows + 1));
            for (int i = top * 640; i < (top + rows) * 640; ++i) pixels[size_t(i)] = frame * 0x010203u + uint32_t(i);
            present(top, rows);
        }
        next += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(Uint32((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
}
