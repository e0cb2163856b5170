// SPDX-License-Identifier: GPL-2.0-or-later
// Host text for messages: names and values from outside (paths, manifest keys, document names,
// folder names in a window title) made safe to show on a terminal or in a title.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// `text` with every byte that could steer a terminal written as \xNN: C0 controls, DEL, the C1
// controls (U+0080 to U+009F) and bytes that are not well-formed UTF-8. Printable ASCII and
// well-formed UTF-8 letters stay as they are, so "číslo" reads as it is written. At most `most`
// bytes of `text` are shown; a longer text ends in "..." after the last whole character that fits.
std::string HostQuoted(std::string_view text, size_t most = 256);

// The length (2 to 4) of the well-formed UTF-8 sequence at text[at], with the character it stands
// for in *character; 0 when there is none there (ASCII, a broken or overlong sequence, a
// surrogate, a C1 control).
size_t HostUtf8At(std::string_view text, size_t at, uint32_t* character);
