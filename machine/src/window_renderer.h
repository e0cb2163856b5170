// SPDX-License-Identifier: GPL-2.0-or-later
// The screen drawn in the machine's window, the way that costs least on this host.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "screen_scaler.h"
#include "window_geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace machine {

// Where OpenGL would be drawn by the processor (no direct rendering on a GPU: Xvfb, most
// virtual machines and remote desktops) the machine scales the screen itself into the window's
// own image and sends only the rows that changed; elsewhere SDL's renderer scales it on the
// GPU, the whole window each time. SDL_RENDER_DRIVER is obeyed (SDL's renderer then).
class WindowRenderer {
public:
    WindowRenderer() = default;
    ~WindowRenderer() { Close(); }
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // False (SDL_GetError says why) when the window cannot be drawn in.
    bool Open(SDL_Window* window, Scaling scaling);
    // The window's own image only: false when it has none of 32-bit RGB pixels.
    bool OpenImage(SDL_Window* window, Scaling scaling);
    void Close();
    bool DrawsOwnImage() const { return image_; }

    // Rows [top, bottom) of a screen of `screen` pixels changed: `rows` holds them, `pitch`
    // pixels a row. A screen of another size than before is drawn whole at the next Present.
    void Update(const uint32_t* rows, size_t pitch, Extent screen, int top, int bottom);
    // Shows what changed since the last Present, or everything when `whole` (the window was
    // exposed or resized).
    void Present(bool whole);
    // The window's size in pixels (more than its points on a high-DPI display).
    Extent OutputSize();
    Extent Screen() const { return screen_; }

private:
    bool OpenRenderer(SDL_Window* window, Scaling scaling);
    void PresentRenderer();
    bool PresentImage(bool whole);   // false when the window has no image to draw in now

    SDL_Window* window_ = nullptr;
    Scaling scaling_ = Scaling::Sharp;
    Extent screen_{640, 480};
    bool image_ = false;

    // SDL's renderer.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the screen, 1:1
    SDL_Texture* sharp_ = nullptr;     // the screen magnified by whole pixels, for sharp scaling
    int sharpW_ = 0, sharpH_ = 0;

    // The window's own image.
    std::vector<uint32_t> pixels_;   // the screen, 640 x 480 at most
    int changedTop_ = 0, changedBottom_ = 0;
    bool reshaped_ = true;           // the screen's size changed: drawn whole
    ScreenScaler scaler_;
    const void* surface_ = nullptr;  // the image drawn last, and its size
    Extent surfaceSize_;
};

}  // namespace machine
