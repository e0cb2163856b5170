// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_renderer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <glob.h>

#include <cstring>
#include <initializer_list>

namespace machine {
namespace {

bool HasRenderNode() {
    glob_t nodes;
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
    if (const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); software && std::strcmp(software, "0") != 0)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
    switch (info.subsystem) {
#ifdef SDL_VIDEO_DRIVER_X11
        case SDL_SYSWM_X11: return XServerRendersDirect(info.info.x11.display);
#endif
        case SDL_SYSWM_WAYLAND: return HasRenderNode();
        default: return true;
    }
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !GpuRendering(window)) {
        // Without this SDL would put the software renderer's image through a GL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return renderer;
    }
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) return renderer;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace machine
