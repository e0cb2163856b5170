// SPDX-License-Identifier: GPL-2.0-or-later
// A page's text for the web: the document's bytes replayed as the viewer draws them, into lines
// of characters with their fonts, pen columns and links. Used by jqtool export.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/codepage/code_page.h"

// "&", "<", ">" and '"' as entities.
std::string HtmlEscape(const std::string& text);

// A link over the page text: a box of page pixels (x, y, w, h) and the attributes of its anchor.
struct TextLink {
    int32_t x, y, w, h;
    std::string attributes;   // e.g. ` href="a-1.html"`, written into <a...>
};
// Where characters land: the advance widths of fonts 1 to 5 and the page's links, in order.
struct TextLayout {
    ByteView widths[5];
    std::vector<TextLink> links;
    int Advance(int font, uint8_t byte) const;   // 0 where the width file holds none
};

// One character as the viewer draws it.
struct TextGlyph {
    uint8_t byte;
    uint8_t font;      // 1 to 5
    int32_t x;         // the pen column its cell starts at
    int32_t advance;   // how far the pen moves after it
    int32_t link;      // the index of the link whose box holds its middle, the earliest; -1: none
    bool Space() const { return byte == ' '; }
};

struct PageText {
    std::vector<std::vector<TextGlyph>> lines;   // line k on page rows 5 + 13k to 17 + 13k
    std::string plain;    // the characters as UTF-8, lines ended by "\n"
    int endFont = 1;      // the font in force after the end code
    bool ended = true;    // false when the document ended before the end code
    bool cut = false;     // PAGE_TEXT_MOST_BYTES came before the end code: the rest is left out
};

// Decodes the text at `offset` up to its end code (at most PAGE_TEXT_MOST_BYTES of it), as
// WalkPageText reads it, starting in font `font` (1 to 5), following the pen as the viewer moves
// it. Nothing is read outside `doc` or the width files.
PageText DecodePageText(ByteView doc, int32_t offset, int font, const CodePage& codePage, const TextLayout& layout);
