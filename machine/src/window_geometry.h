// SPDX-License-Identifier: GPL-2.0-or-later
// Where the screen goes in the window, and the window's first size: arithmetic only, no SDL.
#pragma once
#include "machine/machine.h"

namespace machine {

struct Extent {
    int w = 0, h = 0;
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// What the window is made for: mode 0x111 at 1x, also its smallest size.
constexpr Extent kWindowUnit{640, 480};

// The window's first size in a work area of `area` (the frame's room already taken off):
// `scale` times 640 x 480 when given, else the largest that fits (whole multiples only for
// integer scaling); never larger than fits, never smaller than 640 x 480.
Extent FirstWindowSize(Extent area, int scale, Scaling scaling);

// Where a screen of `screen` pixels is drawn in an output of `output` pixels: its aspect kept,
// centred; integer scaling uses whole multiples only, at least 1x.
Box ScreenBox(Extent screen, Extent output, Scaling scaling);

// The whole part of the magnification of `screen` into `box`, at least 1: sharp scaling
// magnifies by it without smoothing and smooths only the rest.
int WholeFactor(Extent screen, Box box);

// The room a window manager's frame takes round a window's client area.
struct FrameSize {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Whether a client area `client` (a remembered one) still fits `area` (the desktop's work area)
// with its `frame` round it, and is no smaller than 640 x 480.
bool FitsArea(Box client, Box area, FrameSize frame);

// A point of the output as the mouse driver's 640 x 480 pixel under it, clamped to the screen.
void OutputToDriver(Box box, int x, int y, int* driverX, int* driverY);

}  // namespace machine
