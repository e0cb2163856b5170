// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_renderer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <glob.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace machine {
namespace {

// Shows the machine's screen in an SDL window by one of two ways: through an SDL renderer, or
// scaled on the processor into the window's own surface. Open picks the way, and renderer_ or
// image_ then tells the other methods which one is in force. Update only stores rows, in the
// texture or in pixels_, and Present puts them in the window. On the surface way the changed rows
// gather into one band, which is emptied only once it has been drawn, so a Present that fails
// loses no rows.
bool HasRenderNode() {
    glob_t nodes;
    // glob returns 0 only when at least one path matched; a host without /dev/dri gives an error
    // code and so false.
    bool found = glob("/dev/dri/renderD*", 0, nullptr, &nodes) == 0;
    globfree(&nodes);
    return found;
}

#ifdef SDL_VIDEO_DRIVER_X11
// An X client renders on the GPU through DRI3 or DRI2 (NV-GLX with NVIDIA's driver); without
// them Mesa falls back to drawing on the processor.
bool XServerRendersDirect(Display* display) {
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode, event, error;
        if (XQueryExtension(display, name, &opcode, &event, &error)) return true;
    }
    return false;
}
#endif

bool GpuRendering(SDL_Window* window) {
    // Any value but "0" counts as a request for software drawing, so both "1" and "true" end here.
    if (const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); software && std::strcmp(software, "0") != 0)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // With nothing known about the window system the GPU is assumed, which leaves the choice of
    // renderer to SDL.
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
    switch (info.subsystem) {
#ifdef SDL_VIDEO_DRIVER_X11
        case SDL_SYSWM_X11: return XServerRendersDirect(info.info.x11.display);
#endif
        case SDL_SYSWM_WAYLAND: return HasRenderNode();
        default: return true;
    }
}

// The window's image as 0x00RRGGBB pixels, 32 bits each, nothing in the top byte.
bool PlainRgb(Uint32 format) {
    Uint32 r, g, b, a;
    int bits;
    // The masks alone are not enough: a 24-bit format can have the same three, but the scaler
    // writes whole uint32_t pixels. The alpha test turns away formats such as ARGB8888.
    return SDL_PixelFormatEnumToMasks(format, &bits, &r, &g, &b, &a) && SDL_BYTESPERPIXEL(format) == 4 &&
           r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF && a == 0;
}

}  // namespace

bool WindowRenderer::Open(SDL_Window* window, Scaling scaling) {
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !GpuRendering(window)) {
        if (PlainRgb(SDL_GetWindowPixelFormat(window)) && OpenImage(window, scaling)) return true;
        // SDL's software renderer draws into the same image, of whatever pixels it has.
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
            renderer_ = renderer;
            return OpenRenderer(window, scaling);
        }
    }
    // Reached when a driver was named, when the GPU renders, or when both software ways above
    // failed. Index -1 lets SDL take the first driver that suits.
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ && OpenRenderer(window, scaling);
}

bool WindowRenderer::OpenImage(SDL_Window* window, Scaling scaling) {
    // SDL does not allow a window surface and a renderer on the same window, so a renderer from an
    // earlier Open has to go first.
    Close();
    // Without this SDL would put the image through a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // Close has already cleared image_, so after this return Present draws nothing.
    if (!surface || !PlainRgb(surface->format->format)) return false;
    window_ = window;
    scaling_ = scaling;
    image_ = true;
    // Room for the largest screen. Update clamps to the same kWindowUnit, so its copies stay
    // inside.
    pixels_.assign(size_t(kWindowUnit.w) * kWindowUnit.h, 0);
    reshaped_ = true;
    return true;
}

bool WindowRenderer::OpenRenderer(SDL_Window* window, Scaling scaling) {
    // Made once at the largest screen size; a smaller screen uses the top left part, so a change
    // of size needs no new texture.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kWindowUnit.w,
                                 kWindowUnit.h);
    // Close also destroys the renderer the caller has just stored, so a failed Open leaves nothing
    // half open.
    if (!texture_) {
        Close();
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    window_ = window;
    scaling_ = scaling;
    return true;
}

void WindowRenderer::Close() {
    // Textures go before the renderer, because SDL_DestroyRenderer frees the textures that belong
    // to it. Every pointer is nulled below, so a second Close, such as the destructor's, does
    // nothing.
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    sharp_ = texture_ = nullptr;
    renderer_ = nullptr;
    sharpW_ = sharpH_ = 0;
    window_ = nullptr;
    image_ = false;
    surface_ = nullptr;
}

void WindowRenderer::Update(const uint32_t* rows, size_t pitch, Extent screen, int top, int bottom) {
    screen.w = std::clamp(screen.w, 0, kWindowUnit.w);
    screen.h = std::clamp(screen.h, 0, kWindowUnit.h);
    // Noted before the early return below, so a new size is redrawn even when no rows come with
    // it.
    if (screen.w != screen_.w || screen.h != screen_.h) {
        screen_ = screen;
        reshaped_ = true;
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, screen.h);
    if (top >= bottom || screen.w == 0) return;
    if (texture_) {
        SDL_Rect band{0, top, screen.w, bottom - top};
        // The pitch is in pixels and SDL wants bytes: 640 becomes 2560.
        SDL_UpdateTexture(texture_, &band, rows, int(pitch * 4));
    }
    if (!image_) return;
    // Rows are packed at the screen's current width: with 320 pixels a row, row 2 starts at index
    // 640. After a change of width the earlier rows still lie at the old spacing until they are
    // sent again.
    for (int y = top; y < bottom; ++y)
        std::memcpy(&pixels_[size_t(y) * size_t(screen.w)], rows + size_t(y - top) * pitch, size_t(screen.w) * 4);
    // An empty band means nothing is waiting. Otherwise the band grows to cover both: rows 10 to
    // 20 and then 100 to 110 give 10 to 110, and the rows between are merely drawn again from
    // pixels_.
    if (changedTop_ >= changedBottom_) {
        changedTop_ = top;
        changedBottom_ = bottom;
    } else {
        changedTop_ = std::min(changedTop_, top);
        changedBottom_ = std::max(changedBottom_, bottom);
    }
}

void WindowRenderer::Present(bool whole) {
    if (image_) {
        // The flag survives a failed draw, so the next Present tries the whole image again.
        if (PresentImage(whole || reshaped_)) reshaped_ = false;
    } else if (renderer_) {
        PresentRenderer();
        reshaped_ = false;
    }
}

Extent WindowRenderer::OutputSize() {
    Extent size;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &size.w, &size.h);
    else if (window_) SDL_GetWindowSizeInPixels(window_, &size.w, &size.h);
    return size;
}

// Magnified by whole pixels, then, for sharp scaling, smoothed to the size left over.
void WindowRenderer::PresentRenderer() {
    Extent output;
    SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
    Box box = ScreenBox(screen_, output, scaling_);
    int k = WholeFactor(screen_, box);
    SDL_Texture* source = texture_;
    SDL_Rect area{0, 0, screen_.w, screen_.h}, to{box.x, box.y, box.w, box.h};
    // When the box is an exact multiple of the screen, nearest scaling is already sharp and the
    // second texture is skipped. With k = 2 and a box of 1600 x 1200, a 640 x 480 screen is first
    // doubled to 1280 x 960 and then stretched smoothly by 1.25.
    if (scaling_ == Scaling::Sharp && (box.w != screen_.w * k || box.h != screen_.h * k)) {
        if (sharpW_ != screen_.w * k || sharpH_ != screen_.h * k) {   // tried once for each size
            if (sharp_) SDL_DestroyTexture(sharp_);
            sharpW_ = screen_.w * k;
            sharpH_ = screen_.h * k;
            sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, sharpW_, sharpH_);
            if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        }
        // A renderer without target textures scales by nearest pixels only.
        if (sharp_ && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
            SDL_RenderCopy(renderer_, texture_, &area, nullptr);
            // Back to the window; otherwise the clear and the final copy would land in sharp_.
            SDL_SetRenderTarget(renderer_, nullptr);
            source = sharp_;
            area = {0, 0, sharpW_, sharpH_};
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clearing to black each time also paints the bars around the box.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, &area, &to);
    SDL_RenderPresent(renderer_);
}

// The rows the changed screen rows reach, scaled into the window's image and sent; the whole
// image, black bars and all, when asked or when the image is new (after a resize).
bool WindowRenderer::PresentImage(bool whole) {
    // Asked for at every draw, because a resize makes the earlier surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !PlainRgb(surface->format->format)) return false;   // the changes wait for an image
    // The size is compared as well as the address, since a new surface may be allocated where the
    // old one was.
    if (surface != surface_ || surface->w != surfaceSize_.w || surface->h != surfaceSize_.h) whole = true;
    const Box box = ScreenBox(screen_, {surface->w, surface->h}, scaling_);
    scaler_.Prepare(screen_, box, scaling_);
    int first = 0, end = box.h;
    if (!whole) scaler_.BoxRows(changedTop_, changedBottom_, &first, &end);
    // The part of the box inside the image (integer scaling may overflow a small window).
    const int left = std::max(0, -box.x), right = std::min(box.w, surface->w - box.x);
    // Box rows outside the image are cut off. With box.y = -40 and an image 400 rows high, only
    // box rows 40 to 440 remain.
    first = std::max(first, -box.y);
    end = std::min(end, surface->h - box.y);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (whole) {
        const int x1 = box.x + box.w, y1 = box.y + box.h;
        // Top, bottom, left, right. A 640 x 480 box at x = 80 in an 800 x 480 image gives two side
        // bars 80 wide; the other two have no height and are skipped, as are negative ones when
        // the box overflows.
        const SDL_Rect bars[4] = {{0, 0, surface->w, box.y},
                                  {0, y1, surface->w, surface->h - y1},
                                  {0, box.y, box.x, box.h},
                                  {x1, box.y, surface->w - x1, box.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, 0);
    }
    // The surface's pitch is in bytes and may include padding, so the width cannot stand in for
    // it.
    const size_t pitch = size_t(surface->pitch) / 4;
    if (left < right && first < end)
        scaler_.Scale(pixels_.data(), left, right, first, end,
                      static_cast<uint32_t*>(surface->pixels) + size_t(box.y + first) * pitch + size_t(box.x + left),
                      pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (left < right && first < end) {
        SDL_Rect rows{box.x + left, box.y + first, right - left, end - first};
        SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
    }
    surface_ = surface;
    surfaceSize_ = {surface->w, surface->h};
    // Emptied only here, past every failing return.
    changedTop_ = changedBottom_ = 0;
    return true;
}

}  // namespace machine
