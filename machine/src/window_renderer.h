// SPDX-License-Identifier: GPL-2.0-or-later
// The renderer of the machine's window: the one that costs least on this host.
#pragma once

struct SDL_Window;
struct SDL_Renderer;

namespace machine {

// Where OpenGL would be drawn by the processor (no direct rendering on a GPU: Xvfb, most
// virtual machines and remote desktops), SDL's software renderer into the window's shared
// image; elsewhere SDL's own choice, which draws on the GPU. SDL_RENDER_DRIVER is obeyed.
// nullptr when no renderer can be made.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window);

}  // namespace machine
