#include "web/host/page_reading.h"

#include <iconv.h>

#include <algorithm>

#include "app/panel.h"
#include "app/screen.h"
#include "format/document.h"
#include "format/page_text.h"
#include "web/host/reader_steering.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The middle row of a line's cells, where a character meets a link's box.
constexpr int kCellMiddle = GLYPH_HEIGHT / 2;

bool Table(const std::string& name, std::string* utf8) {
    iconv_t convert = iconv_open("UTF-8", name.c_str());
    if (convert == iconv_t(-1)) return false;
    for (int byte = 0; byte < 256; byte++) {
        char in = char(byte), out[8] = {};
        char *from = &in, *to = out;
        size_t inLeft = 1, outLeft = sizeof out;
        bool ok = iconv(convert, &from, &inLeft, &to, &outLeft) != size_t(-1) && inLeft == 0;
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        std::string text(out, sizeof out - outLeft);
        // Control characters (and the C1 range) say nothing to a listener.
        unsigned char lead = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        bool control = lead < 0x20 || lead == 0x7F || (lead == 0xC2 && text.size() == 2 &&
                                                       static_cast<unsigned char>(text[1]) < 0xA0);
        utf8[byte] = ok && !text.empty() && !control ? text : kReplacement;
    }
    iconv_close(convert);
    return true;
}

}  // namespace

bool CodePageText::Load(const std::string& name) {
    if (Table(name, utf8_) || Table("CP" + name, utf8_)) return true;
    if (!Table("CP437", utf8_))
        for (int byte = 0; byte < 256; byte++)
            utf8_[byte] = byte >= 0x20 && byte < 0x7F ? std::string(1, char(byte)) : kReplacement;
    return false;
}

std::string CodePageText::Decode(const uint8_t* bytes, size_t size) const {
    std::string out;
    for (size_t k = 0; k < size; k++) out += utf8_[bytes[k]];
    return out;
}

PageReading ReadPage(const ReaderTrail& trail, const IssueFiles& issue, const CodePageText& codePage,
                     const ReaderPlace& place) {
    PageReading page;
    const KnownDocument& doc = trail.Document(place.document);
    if (!doc.found) return page;
    page.found = true;
    page.pages = doc.pages;
    ByteView view(doc.bytes.data(), doc.bytes.size());
    char title[DOC_TITLE_BYTES];
    size_t length = ReadTextField(view, DOC_TITLE_AT, DOC_TITLE_BYTES, title, nullptr);
    page.title = codePage.Decode(reinterpret_cast<const uint8_t*>(title), length);

    Link links[DOC_LINKS];
    trail.PageLinks(place.document, place.page, links);
    int slot[DOC_LINKS];   // the table's entry -> its place in page.links; -1 for an empty one
    for (int k = 0; k < DOC_LINKS; k++) {
        const Link& l = links[k];
        slot[k] = -1;
        if (l.x1 == 0 && l.y1 == 0 && l.x2 == 0 && l.y2 == 0) continue;
        PageLink link;
        link.to = {l.name, l.page};
        if (!PointFor(links, k, &link.x, &link.y)) link.x = link.y = -1;
        slot[k] = int(page.links.size());
        page.links.push_back(link);
    }

    std::vector<uint8_t> widths[FONT_COUNT];
    for (int f = 0; f < FONT_COUNT; f++) issue.Fetch(FONT_WIDTH_NAMES[f], &widths[f]);
    int32_t record = -1, text = -1;
    if (!FindPageRecord(view, place.page, &record) || !view.I32(size_t(record), &text)) return page;
    int font = 1;
    page.lines.emplace_back();
    WalkPageText(view, text, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, TextPen& pen) {
        if (code.kind == TEXT_FONT) font = code.font;
        if (code.kind == TEXT_LINE) page.lines.emplace_back();
        if (code.kind != TEXT_CHARACTER) return;
        const std::vector<uint8_t>& w = widths[font - 1];
        size_t cell = size_t(FontCell(code.byte));
        int width = cell < w.size() ? w[cell] : 0;
        const std::string& character = codePage.Of(code.byte);
        page.lines.back() += character;
        // The page's pen in screen pixels; the earliest link holding the advance's middle wins.
        int64_t x = pen.x + width / 2, y = pen.y + kCellMiddle + PAGE_SCREEN_TOP;
        int hit = x > INT32_MAX || y > INT32_MAX ? HIT_NOTHING : PanelHitTest(links, int32_t(x), int32_t(y));
        if (hit < DOC_LINKS && slot[hit] >= 0) page.links[size_t(slot[hit])].words += character;
        pen.x += width;
    });
    for (std::string& line : page.lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    for (PageLink& link : page.links) {
        size_t a = link.words.find_first_not_of(' '), b = link.words.find_last_not_of(' ');
        link.words = a == std::string::npos ? "" : link.words.substr(a, b - a + 1);
    }
    return page;
}
