// SPDX-License-Identifier: GPL-2.0-or-later
// Page text for jqtool export.
#include "tools/export/export_text.h"

#include "format/page_text.h"

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

int TextLayout::Advance(int font, uint8_t byte) const {
    uint8_t width = 0;
    // A font number outside 1 to 5 never indexes widths, and its advance stays 0.
    if (font >= 1 && font <= 5) widths[font - 1].U8(size_t(FontCell(byte)), &width);
    return width;
}

PageText DecodePageText(ByteView doc, int32_t offset, int font, const CodePage& codePage, const TextLayout& layout) {
    PageText result;
    if (font < 1 || font > FONT_COUNT) font = 1;
    result.lines.emplace_back();
    TextWalkEnd end = WalkPageText(doc, offset, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, TextPen& pen) {
        // The change is kept in the by-value parameter, so it holds for the characters after it
        // and comes back as endFont, which ReadText hands to the next page.
        if (code.kind == TEXT_FONT) font = code.font;
        if (code.kind == TEXT_LINE) {
            result.lines.emplace_back();
            result.plain += '\n';
        }
        if (code.kind != TEXT_CHARACTER) return;
        int width = layout.Advance(font, code.byte);
        // The link whose box holds the middle of the character's advance, the earliest first.
        int link = -1;
        // A line is 13 rows high, so row pen.y + 6 is its middle; a character 8 wide at column 100
        // is tested at column 104.
        int64_t cx = pen.x + width / 2, cy = pen.y + 6;
        for (size_t k = 0; k < layout.links.size() && link < 0; k++) {
            const TextLink& l = layout.links[k];
            // The box is half-open, so one with w or h of 0 holds nothing. The sums are made in 64
            // bits because x + w can pass the 32-bit range.
            if (cx >= l.x && cx < int64_t(l.x) + l.w && cy >= l.y && cy < int64_t(l.y) + l.h) link = int(k);
        }
        result.lines.back().push_back({code.byte, uint8_t(font), int32_t(pen.x), width, link});
        result.plain += codePage.Utf8(code.byte);
        pen.x += width;
    });
    // A text with neither a character nor a line code gives no lines at all, not one empty line.
    if (result.lines.size() == 1 && result.lines[0].empty()) result.lines.clear();
    result.ended = end == TEXT_ENDED;
    result.cut = end == TEXT_CUT;
    result.endFont = font;
    return result;
}
