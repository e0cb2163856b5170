// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/host/page_reading.h"

#include <algorithm>

#include "app/panel.h"
#include "app/screen.h"
#include "format/document.h"
#include "format/page_text.h"
#include "web/host/reader_steering.h"

namespace {

// The middle row of a line's cells, where a character meets a link's box.
constexpr int kCellMiddle = GLYPH_HEIGHT / 2;

}  // namespace

// The length ReadTextField returns sets where the title ends.
std::string DocumentTitle(const KnownDocument& document) {
    char title[DOC_TITLE_BYTES];
    size_t length = ReadTextField(ByteView(document.bytes.data(), document.bytes.size()), DOC_TITLE_AT,
                                  DOC_TITLE_BYTES, title, nullptr);
    return std::string(title, length);
}

// Fills the result in stages. A document that can't be fetched leaves everything at its defaults,
// and a page without a record still gets the title and page count but no lines.
PageReading ReadPage(const ReaderTrail& trail, const IssueFiles& issue, const ReaderPlace& place) {
    PageReading page;
    const KnownDocument& doc = trail.Document(place.document);
    if (!doc.found) return page;
    page.found = true;
    page.pages = doc.pages;
    page.title = DocumentTitle(doc);
    ByteView view(doc.bytes.data(), doc.bytes.size());

    Link links[DOC_LINKS];
    trail.PageLinks(place.document, place.page, links);
    int slot[DOC_LINKS];   // the table's entry -> its place in page.links; -1 for an empty one
    for (int k = 0; k < DOC_LINKS; k++) {
        const Link& l = links[k];
        slot[k] = -1;
        // PageLinks clears the table first, so an all-zero box is an unused entry. The hit test
        // answers with table numbers while page.links is packed: with entries 0 and 2 in use, slot
        // holds 0, -1, 1.
        if (l.x1 == 0 && l.y1 == 0 && l.x2 == 0 && l.y2 == 0) continue;
        PageLink link;
        link.to = {l.name, l.page};
        // A link that no reachable point hits is still listed, at (-1, -1).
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
        // A cell beyond the width table advances the pen by 0, but its character still enters the
        // line.
        int width = cell < w.size() ? w[cell] : 0;
        char character = char(code.byte);
        page.lines.back() += character;
        // The page's pen in screen pixels; the earliest link holding the advance's middle wins.
        int64_t x = pen.x + width / 2, y = pen.y + kCellMiddle + PAGE_SCREEN_TOP;
        // The sums are 64-bit, so a pen run past INT32_MAX counts as a miss instead of being
        // narrowed to a wrong position.
        int hit = x > INT32_MAX || y > INT32_MAX ? HIT_NOTHING : PanelHitTest(links, int32_t(x), int32_t(y));
        // A line break adds nothing here, so the words of a link spanning two lines are joined
        // directly.
        if (hit < DOC_LINKS && slot[hit] >= 0) page.links[size_t(slot[hit])].words += character;
        pen.x += width;
    });
    // For a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
    // erased.
    for (std::string& line : page.lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    for (PageLink& link : page.links) {
        size_t a = link.words.find_first_not_of(' '), b = link.words.find_last_not_of(' ');
        link.words = a == std::string::npos ? "" : link.words.substr(a, b - a + 1);
    }
    return page;
}
