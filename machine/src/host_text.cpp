// SPDX-License-Identifier: GPL-2.0-or-later
// Host text for messages: controls and broken UTF-8 as \xNN, bounded.
#include "machine/host_text.h"

#include <cstdint>
#include <cstdio>

// Decodes single UTF-8 characters and builds printable, bounded text from them. HostQuoted walks
// the text, judges bytes below 0x80 itself and passes the others to HostUtf8At, which returns 0
// for whatever it does not accept, plain ASCII included, and then leaves the output character
// untouched.
size_t HostUtf8At(std::string_view text, size_t at, uint32_t* character) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        code = code << 6 | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool c1 = code >= 0x80 && code <= 0x9F;
    if (overlong || surrogate || c1 || code > 0x10FFFF) return 0;
    *character = code;
    return length;
}

std::string HostQuoted(std::string_view text, size_t most) {
    std::string shown;
    size_t at = 0;
    while (at < text.size()) {
        const uint8_t c = static_cast<uint8_t>(text[at]);
        size_t length = 1;
        bool plain = c >= 0x20 && c < 0x7F;
        if (c >= 0x80) {
            uint32_t character = 0;
            length = HostUtf8At(text, at, &character);
            plain = length != 0;
            // Only the offending byte is escaped; decoding starts afresh at the next one.
            if (!plain) length = 1;
        }
        // The limit counts bytes of the source, not of the result: an escape adds four characters
        // for one byte, and the dots come on top. With a limit of 3, "abcd" gives "abc...".
        if (at + length > most) {
            shown += "...";
            break;
        }
        if (plain) {
            shown.append(text.substr(at, length));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
        at += length;
    }
    return shown;
}
