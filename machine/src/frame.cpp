// SPDX-License-Identifier: GPL-2.0-or-later
// Frames of the screen: capture on the program's thread, conversion to 24-bit colour.
#include "frame.h"

#include <algorithm>
#include <cstring>

#include "machine/memory.h"
#include "machine/text_screen.h"
#include "text_code_page.h"
#include "video_card.h"

namespace machine {
namespace {

// The sixteen colours of the text attributes.
const uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Each cell is a character byte, then an attribute: the low four bits choose the foreground, bits
// 4 to 6 the background. Bit 7 is ignored, so 0x1F and 0x9F both give white on blue.
void RenderText(const uint8_t* cells, uint32_t* out) {
    const TextCodePage& page = TextCodePageInUse();
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            uint8_t ch = cells[(row * kTextColumns + column) * 2];
            uint8_t attribute = cells[(row * kTextColumns + column) * 2 + 1];
            uint32_t fg = kPalette[attribute & 15], bg = kPalette[(attribute >> 4) & 7];
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = kTextGlyphs[page.glyphs[ch]][y];
                uint32_t* p = out + (row * 16 + y) * kTextPixelWidth + column * 8;
                for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

// Whether `n` bytes at `a` and `b` are equal. The C library's memcmp is vectorized on the desktop;
// the web build's goes a byte at a time, eight times the work on a screen that did not change.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
#ifdef __EMSCRIPTEN__
    size_t i = 0;
    // Copying into integers avoids unaligned reads; the memcmp below handles the last 0 to 7
    // bytes.
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    return std::memcmp(a + i, b + i, n - i) == 0;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

}  // namespace

// Built for AVX2 as well where the build asks for it (x86-64), picked at load time where the
// processor has it.
#if JQ_CPU_CLONES
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRgb565(const uint16_t* source, uint32_t* target, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = source[i];
        uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated at the bottom so that full intensity reaches 255: 31 gives 248
        // | 7 = 255, where a plain shift would stop at 248.
        r = r << 3 | r >> 2;
        g = g << 2 | g >> 4;
        b = b << 3 | b >> 2;
        target[i] = r << 16 | g << 8 | b;
    }
}

bool CaptureFrame(Frame* frame) {
    // Must come before the comparison, or changes still in the window would be missed.
    VideoFlushWindow();
    bool graphics = VideoGraphics();
    const uint8_t* source;
    size_t bytes;
    int width, height;
    if (graphics) {
        width = VideoWidth();
        height = VideoHeight();
        bytes = size_t(VideoBytesPerLine()) * height;
        source = VideoMemory();
    } else {
        width = kTextPixelWidth;
        height = kTextPixelHeight;
        bytes = kTextColumns * kTextRows * 2;
        source = RealPtr(kTextSegment, 0);
    }
    // The size is checked before SameBytes, which would otherwise read past the end of a shorter
    // stored frame.
    bool same = frame->graphics == graphics && frame->width == width && frame->height == height &&
                frame->bitsPerPixel == VideoBitsPerPixel() && frame->bytes.size() == bytes &&
                SameBytes(frame->bytes.data(), source, bytes);
    if (same) return false;
    frame->graphics = graphics;
    frame->width = width;
    frame->height = height;
    frame->bitsPerPixel = VideoBitsPerPixel();
    frame->bytesPerLine = VideoBytesPerLine();
    frame->bytes.assign(source, source + bytes);
    return true;
}

void RenderFrame(const Frame& frame, std::vector<uint32_t>* pixels) {
    pixels->assign(size_t(frame.width) * frame.height, 0);
    uint32_t* out = pixels->data();
    if (!frame.graphics) {
        // A text frame with too few bytes, such as one not yet captured, stays black from the fill
        // above.
        if (frame.bytes.size() >= size_t(kTextColumns * kTextRows * 2)) RenderText(frame.bytes.data(), out);
        return;
    }
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* line = frame.bytes.data() + size_t(y) * frame.bytesPerLine;
        uint32_t* o = out + size_t(y) * frame.width;
        if (frame.bitsPerPixel == 16) {
            // The copy gives ConvertRgb565 aligned 16-bit values. The buffer limits the width to
            // 1024 pixels.
            uint16_t row[1024];
            std::memcpy(row, line, size_t(frame.width) * 2);
            ConvertRgb565(row, o, size_t(frame.width));
        } else if (frame.bitsPerPixel == 15) {
            for (int x = 0; x < frame.width; ++x) {
                uint32_t v = uint32_t(line[x * 2] | line[x * 2 + 1] << 8);
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                o[x] = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
            }
        } else {   // 8 bits: the DAC is not emulated, so show the index as grey
            // The multiplication copies the index into all three channels: 0x40 becomes 0x404040.
            for (int x = 0; x < frame.width; ++x) o[x] = line[x] * 0x010101u;
        }
    }
}

// Brings the stored frame and its pixels up to date and returns whether they were redone. 16-bit
// graphics of unchanged shape is handled line by line; the rest goes through CaptureFrame and
// RenderFrame as a whole.
bool UpdateHostScreen(HostScreen* screen) {
    Frame& f = screen->frame;
    bool sameShape = f.graphics == VideoGraphics() && f.bitsPerPixel == VideoBitsPerPixel() &&
                     f.bytesPerLine == VideoBytesPerLine() && !f.bytes.empty();
    if (!sameShape || !f.graphics || f.bitsPerPixel != 16) {
        const bool captured = CaptureFrame(&f);   // the window flushed first: its changes seen
        screen->cardChanges = VideoChanges();
        if (!captured && sameShape) return false;
        RenderFrame(f, &screen->pixels);
        screen->dirtyTop = 0;
        screen->dirtyBottom = f.height;
        return true;
    }
    VideoFlushWindow();
    const uint8_t* memory = VideoMemory();
    const size_t line = size_t(f.bytesPerLine);
    int top = 0, bottom = f.height;
    uint32_t first = 0, end = 0;
    // Narrows the lines to compare; without a range from the card, all of them are compared.
    if (VideoChangedSince(screen->cardChanges, &first, &end)) {
        top = int(first / line);
        bottom = int(std::min<size_t>(f.height, (end + line - 1) / line));
    }
    screen->cardChanges = VideoChanges();
    bool changed = false;
    for (int y = top; y < bottom; ++y) {
        uint8_t* mine = f.bytes.data() + y * line;
        const uint8_t* now = memory + y * line;
        // Being in the changed range does not mean a line differs: one rewritten with the same
        // contents is skipped here and not marked dirty.
        if (SameBytes(mine, now, line)) continue;
        std::memcpy(mine, now, line);
        uint16_t row[1024];
        std::memcpy(row, now, size_t(f.width) * 2);
        ConvertRgb565(row, screen->pixels.data() + size_t(y) * f.width, size_t(f.width));
        // An empty range starts afresh at this line; otherwise it grows to include it. Dirty lines
        // therefore add up over several calls until the range is emptied elsewhere.
        if (screen->dirtyTop >= screen->dirtyBottom) {
            screen->dirtyTop = y;
            screen->dirtyBottom = y + 1;
        } else {
            screen->dirtyTop = std::min(screen->dirtyTop, y);
            screen->dirtyBottom = std::max(screen->dirtyBottom, y + 1);
        }
        changed = true;
    }
    return changed;
}

}  // namespace machine
