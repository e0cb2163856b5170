// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen shows: a copy of video memory or of the text screen, and its pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

constexpr int kTextPixelWidth = 640, kTextPixelHeight = 400;   // 80 x 25 cells of 8 x 16

struct Frame {
    bool graphics = false;
    int width = kTextPixelWidth, height = kTextPixelHeight;
    int bitsPerPixel = 0, bytesPerLine = 0;
    std::vector<uint8_t> bytes;   // the visible screen of video memory, or the 4000 text bytes
};

// Program thread: flushes the bank window and copies what the screen shows.
// Returns false (frame untouched) when it equals `frame` already.
bool CaptureFrame(Frame* frame);

// 0x00RRGGBB pixels, width x height of the frame.
void RenderFrame(const Frame& frame, std::vector<uint32_t>* pixels);

// The screen as the host shows it: video memory converted to 0x00RRGGBB row by row, and
// the band of rows that changed since the host last took them.
struct HostScreen {
    Frame frame;                    // the bytes the pixels were made from
    std::vector<uint32_t> pixels;   // frame.width x frame.height
    int dirtyTop = 0, dirtyBottom = 0;
    uint64_t cardChanges = 0;       // the video card's count of changes that `frame` has seen
};

// Program thread: compares what the screen shows with `screen` row by row and converts the
// rows that changed. True when any did. Where the video card can tell which of its bytes
// changed (bank windows only), only the rows they lie in are compared; a linear frame buffer is
// written behind its back, so there every row is.
bool UpdateHostScreen(HostScreen* screen);

// Each 5- or 6-bit channel widened by repeating its top bits.
void ConvertRgb565(const uint16_t* source, uint32_t* target, size_t count);

}  // namespace machine
