// SPDX-License-Identifier: GPL-2.0-or-later
// The window's sizes: aspect-kept boxes, whole factors, the first size.
#include "window_geometry.h"

#include <algorithm>
#include <numeric>

namespace machine {
namespace {

// The largest `screen`-shaped extent in `room`.
Extent Fit(Extent screen, Extent room) {
    // Compares the aspect ratios by cross-multiplying, in 64 bits against overflow. For 640 x 480
    // in 1000 x 600, 480000 exceeds 384000, so the height limits and the result is 800 x 600.
    if (int64_t(room.w) * screen.h <= int64_t(room.h) * screen.w)
        return {room.w, int(int64_t(room.w) * screen.h / screen.w)};
    return {int(int64_t(room.h) * screen.w / screen.h), room.h};
}

// Zero when the room is smaller than the screen either way; callers raise it to 1.
int WholeFit(Extent screen, Extent room) { return std::min(room.w / screen.w, room.h / screen.h); }

}  // namespace

Extent FirstWindowSize(Extent area, int scale, Scaling scaling) {
    // In steps of 4 x 3, so that the window has the screen's aspect exactly.
    const int step = std::gcd(kWindowUnit.w, kWindowUnit.h), stepW = kWindowUnit.w / step, stepH = kWindowUnit.h / step;
    // An area of 1000 x 700 gives min(250, 233) = 233 steps, so 932 x 699; a negative area gives
    // zero steps.
    int n = std::max(std::min(area.w / stepW, area.h / stepH), 0);
    Extent size{n * stepW, n * stepH};
    if (scaling == Scaling::Integer) {
        int k = std::max(WholeFit(kWindowUnit, area), 1);
        size = {kWindowUnit.w * k, kWindowUnit.h * k};
    }
    // A given scale can only shrink the size; comparing widths is enough because both sizes are
    // 4:3.
    if (scale > 0 && kWindowUnit.w * scale < size.w) size = {kWindowUnit.w * scale, kWindowUnit.h * scale};
    return {std::max(size.w, kWindowUnit.w), std::max(size.h, kWindowUnit.h)};
}

Box ScreenBox(Extent screen, Extent output, Scaling scaling) {
    // Keeps zero out of the divisions below; the empty box makes OutputToDriver return early.
    if (screen.w <= 0 || screen.h <= 0) return {};
    Extent size = Fit(screen, output);
    if (scaling == Scaling::Integer) {
        int k = std::max(WholeFit(screen, output), 1);
        size = {screen.w * k, screen.h * k};
    }
    // The offsets turn negative when a 1x screen exceeds the output: 640 in 600 starts at -20.
    return {(output.w - size.w) / 2, (output.h - size.h) / 2, size.w, size.h};
}

int WholeFactor(Extent screen, Box box) {
    if (screen.w <= 0 || screen.h <= 0) return 1;
    return std::max(std::min(box.w / screen.w, box.h / screen.h), 1);
}

bool FitsArea(Box client, Box area, FrameSize frame) {
    // The outer edges, frame included, may touch the area's edges and still fit.
    const int64_t left = int64_t(client.x) - frame.left, top = int64_t(client.y) - frame.top;
    const int64_t right = int64_t(client.x) + client.w + frame.right, bottom = int64_t(client.y) + client.h + frame.bottom;
    return client.w >= kWindowUnit.w && client.h >= kWindowUnit.h && left >= area.x && top >= area.y &&
           right <= int64_t(area.x) + area.w && bottom <= int64_t(area.y) + area.h;
}

void OutputToDriver(Box box, int x, int y, int* driverX, int* driverY) {
    // Leaves the results untouched, so callers must initialise them. Otherwise, with x = 100 and w
    // = 800, output x 500 maps to 400 * 640 / 800 = 320.
    if (box.w <= 0 || box.h <= 0) return;
    *driverX = int(std::clamp<int64_t>(int64_t(x - box.x) * kWindowUnit.w / box.w, 0, kWindowUnit.w - 1));
    *driverY = int(std::clamp<int64_t>(int64_t(y - box.y) * kWindowUnit.h / box.h, 0, kWindowUnit.h - 1));
}

}  // namespace machine
