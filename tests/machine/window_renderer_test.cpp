// SPDX-License-Identifier: GPL-2.0-or-later
// The window's own image as the machine draws it, on SDL's dummy display: rows sent as they
// change give the picture the whole screen drawn at once gives, after a resize and a new screen
// size too; the bars are black.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window_renderer.h"

namespace {

using machine::Extent;
using machine::WindowRenderer;

class WindowRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        for (SDL_Window* w : windows_) SDL_DestroyWindow(w);
        SDL_Quit();
    }
    SDL_Window* Window(int w, int h) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_RESIZABLE);
        windows_.push_back(window);
        return window;
    }
    // The window's image, row after row, 0x00RRGGBB.
    static std::vector<uint32_t> Image(SDL_Window* window) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        std::vector<uint32_t> pixels;
        if (!s) return pixels;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            pixels.insert(pixels.end(), row, row + s->w);
        }
        return pixels;
    }
    // What a fresh window of the same size shows with `screen` drawn whole.
    std::vector<uint32_t> Whole(SDL_Window* like, const std::vector<uint32_t>& screen, Extent size, Scaling scaling) {
        int w, h;
        SDL_GetWindowSize(like, &w, &h);
        SDL_Window* window = Window(w, h);
        WindowRenderer renderer;
        EXPECT_TRUE(renderer.OpenImage(window, scaling));
        renderer.Update(screen.data(), size_t(size.w), size, 0, size.h);
        renderer.Present(true);
        return Image(window);
    }
    std::vector<SDL_Window*> windows_;
};

std::vector<uint32_t> Pattern(Extent size) {
    std::vector<uint32_t> pixels(size_t(size.w) * size.h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    return pixels;
}

TEST_F(WindowRendererTest, ChangedRowsAloneGiveTheWholePicture) {
    for (Scaling scaling : {Scaling::Sharp, Scaling::Integer}) {
        const std::string label = scaling == Scaling::Sharp ? "sharp" : "integer";
        SDL_Window* window = Window(1440, 1080);
        WindowRenderer renderer;
        ASSERT_TRUE(renderer.OpenImage(window, scaling)) << SDL_GetError();
        EXPECT_TRUE(renderer.DrawsOwnImage());
        const Extent size{640, 480};
        std::vector<uint32_t> screen = Pattern(size);
        renderer.Update(screen.data(), 640, size, 0, 480);
        renderer.Present(true);
        // One pixel a present, in rows all over the screen, edges included; then a band.
        for (int row : {0, 1, 2, 100, 239, 240, 333, 478, 479}) {
            screen[size_t(row) * 640 + size_t(row % 640)] ^= 0xFFFFFF;
            renderer.Update(screen.data() + size_t(row) * 640, 640, size, row, row + 1);
            renderer.Present(false);
        }
        for (int i = 200 * 640; i < 216 * 640; ++i) screen[size_t(i)] = 0x123456;
        renderer.Update(screen.data() + 200 * 640, 640, size, 200, 216);
        renderer.Present(false);
        const std::vector<uint32_t> image = Image(window);
        EXPECT_TRUE(image == Whole(window, screen, size, scaling)) << label;
        // The bars: sharp fills 1440 x 1080; integer leaves 80 columns and 60 rows on each side.
        const int barX = scaling == Scaling::Sharp ? 0 : 80, barY = scaling == Scaling::Sharp ? 0 : 60;
        if (barX > 0) {
            EXPECT_EQ(image[size_t(540) * 1440 + 79], 0u) << label;
            EXPECT_EQ(image[size_t(30) * 1440 + 700], 0u) << label;
        }
        EXPECT_NE(image[size_t(barY) * 1440 + size_t(barX)], 0u) << label;
    }
}

// A window resized gets a new image: the next present draws it whole, though nothing changed;
// so does a screen of another size (the text screen after graphics).
TEST_F(WindowRendererTest, ANewImageOrScreenSizeIsDrawnWhole) {
    SDL_Window* window = Window(1024, 768);
    WindowRenderer renderer;
    ASSERT_TRUE(renderer.OpenImage(window, Scaling::Sharp));
    const std::vector<uint32_t> graphics = Pattern({640, 480});
    renderer.Update(graphics.data(), 640, {640, 480}, 0, 480);
    renderer.Present(true);
    SDL_SetWindowSize(window, 1366, 768);
    renderer.Present(false);
    EXPECT_TRUE(Image(window) == Whole(window, graphics, {640, 480}, Scaling::Sharp));
    EXPECT_EQ(renderer.OutputSize().w, 1366);
    std::vector<uint32_t> text = Pattern({640, 400});
    renderer.Update(text.data(), 640, {640, 400}, 0, 400);
    renderer.Present(false);
    EXPECT_TRUE(Image(window) == Whole(window, text, {640, 400}, Scaling::Sharp));
}

}  // namespace
