// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/page_reflow.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "format/document.h"
#include "format/page_text.h"

namespace {

enum Align { LEFT, CENTER, RIGHT };

struct Line {
    const std::vector<TextGlyph>* g = nullptr;
    size_t first = 0, last = 0;   // the first and the last character that is no space
    bool empty = true;
    int32_t left = 0, right = 0;  // from the first one's cell to the pen after the last one
    int heading = 0;              // 2 or 3: a heading of that level
    Align align = LEFT;
    bool full = false;            // it fills the line: centred or flush right it would have no spaces before it
    int table = -1;               // the table it is a row of
};

bool IsHeading(FontRole role) { return role == ROLE_HEADING || role == ROLE_SUBHEADING; }

Line Analyse(const std::vector<TextGlyph>& g, const TextLayout& layout, const ReflowStyle& style) {
    Line l;
    l.g = &g;
    size_t headings = 0, body = 0;
    for (size_t k = 0; k < g.size(); k++) {
        if (g[k].Space()) continue;
        if (l.empty) l.first = k;
        l.empty = false;
        l.last = k;
        headings += IsHeading(style.roles[g[k].font - 1]);
        body += style.roles[g[k].font - 1] == ROLE_BODY;
    }
    if (l.empty) return l;
    l.left = g[l.first].x;
    l.right = g[l.last].x + g[l.last].advance;
    FontRole lead = style.roles[g[l.first].font - 1];
    // A heading begins in a heading font, and holds no more of the body's characters than its own.
    if (IsHeading(lead) && headings >= body) l.heading = lead == ROLE_HEADING ? 2 : 3;
    // Alignment is made of spaces of the line's first font before it: as many as put the line in
    // the middle of the margins, or against the right one.
    const int space = layout.Advance(g[0].font, ' ');
    const int32_t room = style.right - TEXT_LEFT - (l.right - l.left);
    l.full = l.first == 0 && (space <= 0 || room < 2 * space);
    if (l.first > 0 && space > 0) {
        const int32_t centre = TEXT_LEFT + room / 2 / space * space, flush = TEXT_LEFT + room / space * space;
        if (room >= 0 && std::abs(l.left - centre) < space)
            l.align = CENTER;
        else if (room >= 0 && std::abs(l.left - flush) < space)
            l.align = RIGHT;
    }
    return l;
}

// Whether the compiler broke line a before line b because b's first word would not fit after it
// (else the break was the author's).
bool Wraps(const Line& a, const Line& b, const TextLayout& layout, const ReflowStyle& style) {
    const std::vector<TextGlyph>& ga = *a.g;
    const std::vector<TextGlyph>& gb = *b.g;
    const int space = std::min(layout.Advance(ga[a.last].font, ' '), layout.Advance(gb[b.first].font, ' '));
    int64_t word = 0;
    for (size_t j = b.first; j <= b.last && !gb[j].Space(); j++) word += gb[j].advance;
    const int64_t start = a.align == LEFT ? a.left : TEXT_LEFT;
    return int64_t(a.right) - start + space + word > int64_t(style.right) - start;
}

// ---- tables ----

struct Table {
    size_t from = 0, to = 0;                       // its rows: lines from to to - 1
    std::vector<std::pair<int32_t, int32_t>> stops;   // the columns where cells start, as found, rising
    int Column(int32_t x) const {                   // the stop x lies at (the first is 0), or -1
        auto s = std::lower_bound(stops.begin(), stops.end(), x,
                                  [](const std::pair<int32_t, int32_t>& stop, int32_t v) { return stop.second + 3 < v; });
        return s != stops.end() && x >= s->first - 3 ? int(s - stops.begin()) : -1;
    }
};

// The cells of a row, by column: ranges of characters (first, last), or empty.
std::vector<std::pair<size_t, size_t>> Cells(const Line& l, const Table& t) {
    const size_t none = SIZE_MAX;
    std::vector<std::pair<size_t, size_t>> cells(t.stops.size() + 1, {none, none});
    const std::vector<TextGlyph>& g = *l.g;
    int column = 0;
    if (l.first > 0)
        if (int s = t.Column(g[l.first].x); s >= 0) column = s + 1;
    size_t start = l.first;
    for (size_t j = l.first + 1; j <= l.last; j++) {
        if (g[j].Space() || !g[j - 1].Space()) continue;
        int s = t.Column(g[j].x);
        if (s < 0 || s + 1 <= column) continue;
        cells[size_t(column)] = {start, j - 1};
        column = s + 1;
        start = j;
    }
    cells[size_t(column)] = {start, l.last};
    return cells;
}

// Runs of two or more lines, between empty lines, whose cells start at the same columns after
// runs of spaces: the stops of @tabs, which the compiler reaches with spaces.
std::vector<Table> FindTables(std::vector<Line>& lines) {
    std::vector<Table> tables;
    for (size_t a = 0; a < lines.size();) {
        if (lines[a].empty) {
            a++;
            continue;
        }
        size_t b = a;
        while (b < lines.size() && !lines[b].empty) b++;
        // Columns where a cell starts after spaces: inside a line after two or more, or at a line's
        // start after its spaces (an empty first cell); each with its line, and whether inside.
        struct Start {
            int32_t x;
            size_t line;
            bool inside;
            bool operator<(const Start& o) const { return x < o.x; }
        };
        std::vector<Start> starts;
        for (size_t k = a; k < b; k++) {
            const std::vector<TextGlyph>& g = *lines[k].g;
            if (lines[k].first > 0) starts.push_back({g[lines[k].first].x, k, false});
            for (size_t j = lines[k].first + 2; j <= lines[k].last; j++)
                if (!g[j].Space() && g[j - 1].Space() && g[j - 2].Space()) starts.push_back({g[j].x, k, true});
        }
        std::stable_sort(starts.begin(), starts.end());
        // A stop: starts close together in two lines or more, one of them inside a line (the
        // starts of centred lines alone are none).
        Table table;
        for (size_t s = 0; s < starts.size();) {
            size_t e = s + 1;
            while (e < starts.size() && starts[e].x - starts[e - 1].x <= 3) e++;
            std::set<size_t> from;
            bool inside = false;
            for (size_t k = s; k < e; k++) from.insert(starts[k].line), inside = inside || starts[k].inside;
            if (from.size() >= 2 && inside) table.stops.push_back({starts[s].x, starts[e - 1].x});
            s = e;
        }
        // Rows: lines with a cell at a stop, after spaces; a run of them with one inside a line.
        std::vector<int> row(b - a, 0);   // 1: a cell at a stop, 2: one after the line's start
        for (size_t k = a; k < b && !table.stops.empty(); k++) {
            const Line& l = lines[k];
            const std::vector<TextGlyph>& g = *l.g;
            for (size_t j = l.first; j <= l.last; j++) {
                bool after = j == l.first ? l.first > 0 : !g[j].Space() && g[j - 1].Space();
                if (after && table.Column(g[j].x) >= 0) row[k - a] = std::max(row[k - a], j > l.first ? 2 : 1);
            }
        }
        for (size_t k = a; k < b;) {
            size_t e = k;
            bool inside = false;
            while (e < b && row[e - a]) inside = inside || row[e - a] == 2, e++;
            if (e - k >= 2 && inside) {
                table.from = k;
                table.to = e;
                for (size_t r = k; r < e; r++) lines[r].table = int(tables.size());
                tables.push_back(table);
            }
            k = std::max(e, k + 1);
        }
        a = b;
    }
    return tables;
}

// ---- HTML ----

struct Piece {
    std::string text;   // " " for a space
    int font = 1;
    int link = -1;
    bool br = false;
    bool Space() const { return !br && text == " "; }
};

// Each character a piece; a link as the first of the page's links with its target, so that the
// pieces of one link on several lines make one anchor.
void AddGlyphs(const Line& l, size_t from, size_t to, const CodePage& codePage, const std::vector<int>& links,
               std::vector<Piece>* out) {
    const std::vector<TextGlyph>& g = *l.g;
    for (size_t j = from; j <= to && j < g.size(); j++) {
        int link = g[j].link >= 0 && size_t(g[j].link) < links.size() ? links[size_t(g[j].link)] : -1;
        out->push_back({g[j].Space() ? std::string(" ") : codePage.Utf8(g[j].byte), g[j].font, link, false});
    }
}

const char* Element(FontRole role) {
    switch (role) {
        case ROLE_HEADING:
        case ROLE_SUBHEADING: return "strong";
        case ROLE_EMPHASIS: return "em";
        case ROLE_CODE: return "code";
        default: return "span";
    }
}

// Spaces collapsed and trimmed, each taking the font and link its neighbours share; then the
// runs of one link as anchors, and inside them the runs of a font other than `base` as elements
// of its role.
std::string Render(const std::vector<Piece>& pieces, int base, const TextLayout& layout, const ReflowStyle& style,
                   std::string* plain) {
    std::vector<Piece> q;
    for (const Piece& p : pieces) {
        if (p.Space() && (q.empty() || q.back().br || q.back().Space())) continue;
        if (p.br) {
            while (!q.empty() && q.back().Space()) q.pop_back();
            if (q.empty() || q.back().br) continue;
        }
        q.push_back(p);
    }
    while (!q.empty() && (q.back().Space() || q.back().br)) q.pop_back();
    for (size_t i = 1; i + 1 < q.size(); i++) {
        if (!q[i].Space()) continue;
        const Piece &prev = q[i - 1], &next = q[i + 1];
        q[i].font = prev.font == next.font ? prev.font : (prev.font == base || next.font == base) ? base : prev.font;
        q[i].link = prev.link == next.link ? prev.link : -1;
    }
    std::string html;
    int link = -1, font = base;
    auto closeFont = [&] {
        if (font != base) html += std::string("</") + Element(style.roles[font - 1]) + ">";
        font = base;
    };
    auto closeLink = [&] {
        closeFont();
        if (link >= 0) html += "</a>";
        link = -1;
    };
    for (const Piece& p : q) {
        if (p.br) {
            closeLink();
            html += "<br>";
            *plain += ' ';
            continue;
        }
        if (p.link != link) {
            closeLink();
            if (p.link >= 0 && size_t(p.link) < layout.links.size())
                html += "<a" + layout.links[size_t(p.link)].attributes + ">", link = p.link;
        }
        if (p.font != font) {
            closeFont();
            if (p.font != base)
                html += std::string("<") + Element(style.roles[p.font - 1]) + " class=\"f" + std::to_string(p.font) + "\">";
            font = p.font;
        }
        html += HtmlEscape(p.text);
        *plain += p.text;
    }
    closeLink();
    return html;
}

// The font a paragraph is in: the body's when it has any of the body's characters, else the one
// most of them are in.
int BaseFont(const std::vector<Line>& lines, size_t from, size_t to, const ReflowStyle& style) {
    int64_t count[FONT_COUNT] = {};
    for (size_t k = from; k < to; k++)
        if (!lines[k].empty)
            for (size_t j = lines[k].first; j <= lines[k].last; j++)
                if (!(*lines[k].g)[j].Space()) count[(*lines[k].g)[j].font - 1]++;
    for (int f = 0; f < FONT_COUNT; f++)
        if (style.roles[f] == ROLE_BODY && count[f]) return f + 1;
    return int(std::max_element(count, count + FONT_COUNT) - count) + 1;
}

std::string Classes(int font, Align align, const ReflowStyle& style) {
    std::string classes;
    if (style.roles[font - 1] != ROLE_BODY) classes = "f" + std::to_string(font);
    if (align != LEFT) classes += std::string(classes.empty() ? "" : " ") + (align == CENTER ? "c" : "r");
    return classes.empty() ? "" : " class=\"" + classes + "\"";
}

std::string TableHtml(const std::vector<Line>& lines, const Table& t, const TextLayout& layout, const CodePage& codePage,
                      const std::vector<int>& links, const ReflowStyle& style, std::string* plain) {
    std::vector<std::vector<std::pair<size_t, size_t>>> rows;
    for (size_t r = t.from; r < t.to; r++) rows.push_back(Cells(lines[r], t));
    size_t firstColumn = 1;   // the margin's column only when a row has a cell there
    for (const auto& cells : rows) firstColumn = cells[0].first == SIZE_MAX ? firstColumn : 0;
    int body = 1;
    for (int f = 0; f < FONT_COUNT; f++)
        if (style.roles[f] == ROLE_BODY) body = f + 1;
    // The first row heads the table when it is all in heading fonts, or in fonts no other row uses.
    std::set<int> headFonts, otherFonts;
    bool allHeading = true;
    for (size_t r = t.from; r < t.to; r++)
        for (size_t j = lines[r].first; j <= lines[r].last; j++) {
            const TextGlyph& c = (*lines[r].g)[j];
            if (c.Space()) continue;
            (r == t.from ? headFonts : otherFonts).insert(c.font);
            if (r == t.from) allHeading = allHeading && IsHeading(style.roles[c.font - 1]);
        }
    bool head = allHeading;
    if (!head) {
        head = true;
        for (int f : headFonts) head = head && !otherFonts.count(f);
    }
    std::string html = "<table>\n";
    for (size_t r = 0; r < rows.size(); r++) {
        bool th = head && r == 0;
        if (r == 0) html += th ? "<thead>\n" : "<tbody>\n";
        html += "<tr>";
        for (size_t c = firstColumn; c < rows[r].size(); c++) {
            std::string cell;
            if (rows[r][c].first != SIZE_MAX) {
                std::vector<Piece> pieces;
                AddGlyphs(lines[t.from + r], rows[r][c].first, rows[r][c].second, codePage, links, &pieces);
                cell = Render(pieces, body, layout, style, plain);
                *plain += ' ';
            }
            const char* tag = th && !cell.empty() ? "th" : "td";
            html += std::string("<") + tag + ">" + cell + "</" + tag + ">";
        }
        html += "</tr>\n";
        if (th) html += "</thead>\n<tbody>\n";
    }
    return html + "</tbody>\n</table>\n";
}

}  // namespace

ReflowedPage ReflowPage(const PageText& text, const TextLayout& layout, const CodePage& codePage,
                        const ReflowStyle& style) {
    std::vector<Line> lines;
    for (const std::vector<TextGlyph>& g : text.lines) lines.push_back(Analyse(g, layout, style));
    std::vector<Table> tables = FindTables(lines);
    std::vector<int> links(layout.links.size());
    for (size_t k = 0; k < links.size(); k++) {
        links[k] = int(k);
        for (size_t j = 0; j < k && !layout.links[k].attributes.empty(); j++)
            if (layout.links[j].attributes == layout.links[k].attributes) {
                links[k] = int(j);
                break;
            }
    }

    ReflowedPage page;
    std::string plain;
    for (size_t k = 0; k < lines.size();) {
        const Line& first = lines[k];
        if (first.empty) {
            k++;
            continue;
        }
        if (first.table >= 0) {
            const Table& t = tables[size_t(first.table)];
            page.html += TableHtml(lines, t, layout, codePage, links, style, &plain);
            k = t.to;
            continue;
        }
        // A block: the lines up to an empty one, a table, or a line of another kind or alignment.
        // A line that fills the width goes with centred or right-aligned lines around it.
        size_t end = k;
        Align align = LEFT;
        int32_t left = first.left;
        bool aligned = false;
        while (end < lines.size()) {
            const Line& l = lines[end];
            if (l.empty || l.table >= 0 || l.heading != first.heading) break;
            if (!l.full || l.align != LEFT) {
                if (aligned && (l.align != align || (align == LEFT && std::abs(l.left - left) > 2))) break;
                if (!aligned) align = l.align, left = l.left, aligned = true;
            } else if (aligned && align == LEFT && std::abs(l.left - left) > 2) {
                break;
            }
            end++;
        }
        // Three lines or more, as wide as a column beside a picture, that all end where the next
        // word would pass the right end of the longest of them were wrapped at a narrower margin
        // (the author's @margin).
        ReflowStyle narrow = style;
        bool allWrap = false;
        if (end - k >= 3 && align == LEFT) {
            narrow.right = 0;
            for (size_t j = k; j + 1 < end; j++) narrow.right = std::max(narrow.right, lines[j].right);
            allWrap = narrow.right - left >= PAGE_WIDTH * 2 / 5;
            for (size_t j = k + 1; j < end && allWrap; j++) allWrap = Wraps(lines[j - 1], lines[j], layout, narrow);
        }
        std::vector<Piece> pieces;
        for (size_t j = k; j < end; j++) {
            const Line& l = lines[j];
            if (j > k) {
                const Line& prev = lines[j - 1];
                if (allWrap || Wraps(prev, l, layout, style)) {
                    pieces.push_back({" ", (*prev.g)[prev.last].font, -1, false});
                } else {
                    pieces.push_back({"", 0, -1, true});
                }
            }
            AddGlyphs(l, l.first, l.last, codePage, links, &pieces);
        }
        int base = first.heading ? (*first.g)[first.first].font : BaseFont(lines, k, end, style);
        std::string tag = first.heading ? "h" + std::to_string(first.heading) : "p";
        page.html += "<" + tag + Classes(base, align, style) + ">" + Render(pieces, base, layout, style, &plain) +
                     "</" + tag + ">\n";
        plain += ' ';
        k = end;
    }

    // The summary: whole words of the text, its spaces collapsed.
    std::string words;
    for (char c : plain) {
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (words.size() > 160) {
        size_t cut = words.rfind(' ', 157);
        if (cut == std::string::npos || cut < 80) {
            cut = 157;
            while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) cut--;
        }
        words = words.substr(0, cut) + "\u2026";
    }
    page.summary = words;
    return page;
}

void CountFontUse(const PageText& text, FontUse use[FONT_COUNT]) {
    bool afterEmpty = true;
    for (const std::vector<TextGlyph>& g : text.lines) {
        int64_t count = 0, perFont[FONT_COUNT] = {};
        int lead = 0;
        for (const TextGlyph& c : g) {
            if (c.Space()) continue;
            if (!lead) lead = c.font;
            count++;
            perFont[c.font - 1]++;
            use[c.font - 1].characters++;
            use[c.font - 1].linked += c.link >= 0;
        }
        if (lead && afterEmpty && perFont[lead - 1] * 5 >= count * 3) use[lead - 1].standing += perFont[lead - 1];
        afterEmpty = count == 0;
    }
}
