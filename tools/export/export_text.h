// SPDX-License-Identifier: GPL-2.0-or-later
// Page text for the web: document bytes decoded from the fonts' code page to UTF-8 HTML, font
// changes as spans, line breaks kept. Used by jqtool export.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/codepage/code_page.h"

// "&", "<", ">" and '"' as entities.
std::string HtmlEscape(const std::string& text);

struct PageText {
    std::string html;     // spans of class f1..f5, lines ended by "\n"
    std::string plain;    // the same characters without markup
    int endFont = 1;      // the font in force after the end code
    bool ended = true;    // false when the document ended before the end code
    bool cut = false;     // PAGE_TEXT_MOST_BYTES came before the end code: the rest is left out
};

// A link over the page text: a box of page pixels (x, y, w, h) and the attributes of its anchor.
struct TextLink {
    int32_t x, y, w, h;
    std::string attributes;   // e.g. ` href="a-1.html"`, written into <a...>
};
// Where characters land: the advance widths of fonts 1 to 5 and the page's links, in order.
struct TextLayout {
    ByteView widths[5];
    std::vector<TextLink> links;
};

// Decodes the text at `offset` up to its end code (at most PAGE_TEXT_MOST_BYTES of it), as
// WalkPageText reads it, starting in font
// `font` (1 to 5): a span per run of one font, a line break per new line. With a layout, the pen
// is followed as the viewer moves it and characters under a link become anchors. Nothing is read
// outside `doc`.
PageText DecodePageText(ByteView doc, int32_t offset, int font, const CodePage& codePage,
                        const TextLayout* layout = nullptr);
