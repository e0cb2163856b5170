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

// Each 5- or 6-bit channel widened by repeating its top bits.
void ConvertRgb565(const uint16_t* source, uint32_t* target, size_t count);

}  // namespace machine
