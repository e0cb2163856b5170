// Page text to HTML for jqtool export.
#include "tools/export/export_text.h"

#include <iconv.h>

#include "format/page_text.h"

namespace {

// One code point as UTF-8.
std::string Utf8Of(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

bool CodePage::Load(const std::string& name, std::string* error) {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == iconv_t(-1)) {
        // iconv spells the DOS pages CP437 or IBM437; a bare number means the former.
        bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
        if (digits) cd = iconv_open("UTF-32LE", ("CP" + name).c_str());
        if (cd == iconv_t(-1)) {
            *error = "code page " + name + " is not known to iconv";
            return false;
        }
    }
    for (int c = 0; c < 256; c++) {
        char in = char(c);
        uint8_t out[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        uint32_t cp = 0xFFFD;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0 && outLeft == 4) {
            cp = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
        }
        chars_[c] = Utf8Of(cp);
    }
    iconv_close(cd);
    return true;
}

std::string CodePage::Decode(const uint8_t* text, size_t length, bool html) const {
    std::string out;
    for (size_t k = 0; k < length && text[k] != 0; k++) out += chars_[text[k]];
    return html ? HtmlEscape(out) : out;
}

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
