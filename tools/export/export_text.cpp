// SPDX-License-Identifier: GPL-2.0-or-later
// Page text to HTML for jqtool export.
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

PageText DecodePageText(ByteView doc, int32_t offset, int font, const CodePage& codePage,
                        const TextLayout* layout) {
    PageText result;
    if (font < 1 || font > FONT_COUNT) font = 1;
    // A run (one font, one link or none) is opened lazily, at its first character, so a font
    // code followed by nothing leaves no empty span behind.
    bool open = false;
    int runFont = 0, runLink = -1;
    auto close = [&] {
        if (open) result.html += runLink >= 0 ? "</span></a>" : "</span>";
        open = false;
    };
    TextWalkEnd end = WalkPageText(doc, offset, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, TextPen& pen) {
        if (code.kind == TEXT_FONT) font = code.font;
        if (code.kind == TEXT_LINE) {
            close();
            result.html += '\n';
            result.plain += '\n';
        }
        if (code.kind != TEXT_CHARACTER) return;
        int link = -1;
        uint8_t width = 0;
        if (layout) {
            layout->widths[font - 1].U8(size_t(FontCell(code.byte)), &width);
            // The link whose box holds the middle of the character's advance, the earliest first.
            int64_t cx = pen.x + width / 2, cy = pen.y + 6;
            for (size_t k = 0; k < layout->links.size() && link < 0; k++) {
                const TextLink& l = layout->links[k];
                if (cx >= l.x && cx < int64_t(l.x) + l.w && cy >= l.y && cy < int64_t(l.y) + l.h) link = int(k);
            }
        }
        if (open && (runFont != font || runLink != link)) close();
        if (!open) {
            if (link >= 0) result.html += "<a" + layout->links[size_t(link)].attributes + ">";
            result.html += "<span class=\"f" + std::to_string(font) + "\">";
            open = true;
            runFont = font;
            runLink = link;
        }
        const std::string& ch = codePage.Utf8(code.byte);
        result.html += HtmlEscape(ch);
        result.plain += ch;
        pen.x += width;
    });
    close();
    result.ended = end == TEXT_ENDED;
    result.cut = end == TEXT_CUT;
    result.endFont = font;
    return result;
}
