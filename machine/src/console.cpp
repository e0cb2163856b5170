// SPDX-License-Identifier: GPL-2.0-or-later
// Console output: onto the text screen, and in UTF-8 to the host's standard output.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/runtime.h"
#include "text_code_page.h"
#include "text_output.h"
#include "video_card.h"

// Sends program output to two places: each byte goes to the emulated text screen unless a graphics
// mode is on, and its UTF-8 form is gathered into one string, written and flushed to standard
// output at the end. ConPrintf formats into a buffer and hands it here.
void ConWrite(const char* bytes, size_t count) {
    std::string out;
    out.reserve(count * 3);
    bool text = !machine::VideoGraphics();
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (text) machine::TextPutByte(b);
        if (b == 0x00) continue;
        if (b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D) {
            out += char(b);   // the terminal's own control characters
            continue;
        }
        char utf8[4];
        out.append(utf8, machine::Utf8Of(b, utf8));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void ConPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up `args`, so the formatting pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        ConWrite(buffer.data(), size_t(n));
    }
    va_end(again);
}
