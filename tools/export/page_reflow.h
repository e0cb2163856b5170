// SPDX-License-Identifier: GPL-2.0-or-later
// A page's text as HTML that reflows: the lines that the page's 640 columns broke become one
// paragraph again, centred and right-aligned lines become centred and right-aligned blocks, lines
// in a heading font become headings, and lines laid out on tab stops become a table. Everything is
// worked out from where the viewer puts the characters, as the document compiler laid them out:
// alignment and tab stops are made of spaces there, and a line is full when its next word would
// pass the right margin.
#pragma once
#include <cstdint>
#include <string>

#include "tools/codepage/code_page.h"
#include "tools/export/export_text.h"
#include "tools/export/font_looks.h"

struct ReflowStyle {
    FontRole roles[FONT_COUNT] = {ROLE_BODY, ROLE_HEADING, ROLE_LINK, ROLE_EMPHASIS, ROLE_CODE};
    int32_t right = 632;   // the right margin the lines were wrapped at
};

struct ReflowedPage {
    std::string html;      // block elements (p, h2, h3, div.table), each on its own line
    std::string summary;   // the first words of the text, as plain UTF-8 of at most some 160 bytes
};

ReflowedPage ReflowPage(const PageText& text, const TextLayout& layout, const CodePage& codePage,
                        const ReflowStyle& style);

// Adds what the page's lines tell of each font to `use` (FontUse in font_looks.h).
void CountFontUse(const PageText& text, FontUse use[FONT_COUNT]);
