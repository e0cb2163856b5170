// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/reader_route.h"

#include <deque>
#include <map>

#include "app/screen.h"
#include "format/document.h"

namespace {

// The range the reader gives its mouse driver: the pointer reaches no further.
constexpr int kPointerMaxX = 618, kPointerMaxY = 463;

struct Place {
    std::string document;   // lower case
    int page;
    bool operator<(const Place& o) const { return document != o.document ? document < o.document : page < o.page; }
};

struct Box {
    int x1, y1, x2, y2;   // screen, bounds exclusive
    bool Holds(int x, int y) const { return x1 < x && x < x2 && y1 < y && y < y2; }
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A document's pages and their links as the reader's link table holds them.
struct Pages {
    int count = 0;
    std::map<int, std::vector<std::pair<Box, LinkRecord>>> links;   // page -> the first 40 links
};

bool ReadPages(const IssueSource& issue, const std::string& name, Pages* out) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (issue.Fetch(name, &bytes, &why) != IssueSource::FOUND) return false;
    ByteView view(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!view.I32(DOC_PAGE_COUNT_AT, &count) || count < 1) return false;
    out->count = count < DOC_MOST_PAGES ? count : DOC_MOST_PAGES;
    for (int page = 1; page <= out->count; page++) {
        int32_t record = -1;
        if (!FindPageRecord(view, page, &record)) continue;
        PageRecords records;
        ReadPageRecords(view, record, &records);
        auto& links = out->links[page];
        for (size_t k = 0; k < records.links.size() && k < size_t(DOC_LINKS); k++) {
            const LinkRecord& l = records.links[k];
            links.push_back({Box{l.x1, LinkScreenRow(l.y1), l.x2, LinkScreenRow(l.y2)}, l});
        }
    }
    return true;
}

// A point the pointer can reach where a click hits link `k` of the page: inside it, in no panel
// row (they are tested first) and in no earlier link (the first in the table wins).
bool ClickPoint(const std::vector<std::pair<Box, LinkRecord>>& links, size_t k, int* x, int* y) {
    const Box& box = links[k].first;
    auto free = [&](int px, int py) {
        if (px < 0 || py < 0 || px > kPointerMaxX || py > kPointerMaxY || !box.Holds(px, py)) return false;
        for (const PanelRow& row : PANEL_ROWS)
            if (Box{row.x1, row.y1, row.x2, row.y2}.Holds(px, py)) return false;
        for (size_t j = 0; j < k; j++)
            if (links[j].first.Holds(px, py)) return false;
        return true;
    };
    int cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    if (free(cx, cy)) {
        *x = cx, *y = cy;
        return true;
    }
    for (int py = box.y1 + 1; py < box.y2; py++)
        for (int px = box.x1 + 1; px < box.x2; px++)
            if (free(px, py)) {
                *x = px, *y = py;
                return true;
            }
    return false;
}

// A reachable point of a panel row: its middle, kept in the pointer's range.
void RowPoint(const PanelRow& row, int* x, int* y) {
    *x = (row.x1 + row.x2) / 2;
    *y = (row.y1 + row.y2) / 2;
    if (*y > kPointerMaxY) *y = (row.y1 + kPointerMaxY + 1) / 2;
}

std::string Where(const Place& p) {
    return p.document + " page " + std::to_string(p.page);
}

}  // namespace

bool FindRoute(const IssueSource& issue, const std::string& document, int page, std::vector<RouteStep>* route) {
    route->clear();
    std::map<std::string, Pages> docs;
    auto pagesOf = [&](const std::string& name) -> const Pages* {
        auto [it, fresh] = docs.try_emplace(Lower(name));
        if (fresh && !ReadPages(issue, name, &it->second)) it->second.count = 0;
        return it->second.count ? &it->second : nullptr;
    };
    const Place start{Lower(MAIN_MENU), 1}, goal{Lower(document), page};
    if (!pagesOf(start.document)) return false;
    std::map<Place, std::pair<Place, RouteStep>> came;   // place -> where from, and how
    std::deque<Place> queue{start};
    came.emplace(start, std::make_pair(start, RouteStep()));
    while (!queue.empty() && !came.count(goal)) {
        Place here = queue.front();
        queue.pop_front();
        const Pages& pages = *pagesOf(here.document);
        auto reach = [&](Place to, RouteStep step) {
            const Pages* target = pagesOf(to.document);
            if (!target || to.page < 1 || to.page > target->count || came.count(to)) return;
            step.to = Where(to);
            came.emplace(to, std::make_pair(here, step));
            queue.push_back(to);
        };
        // Page turns, then the links, then the panel's documents.
        if (here.page < pages.count) reach({here.document, here.page + 1}, RouteStep{false, 0, 0, "Down", ""});
        if (here.page > 1) reach({here.document, here.page - 1}, RouteStep{false, 0, 0, "Up", ""});
        auto links = pages.links.find(here.page);
        if (links != pages.links.end())
            for (size_t k = 0; k < links->second.size(); k++) {
                const LinkRecord& l = links->second[k].second;
                int x, y;
                if (l.page > 0 && ClickPoint(links->second, k, &x, &y))
                    reach({Lower(l.name.name), l.page}, RouteStep{true, x, y, "", ""});
            }
        for (const PanelRow& row : PANEL_ROWS) {
            if (!row.document) continue;
            int x, y;
            RowPoint(row, &x, &y);
            reach({Lower(row.document), 1}, RouteStep{true, x, y, "", ""});
        }
    }
    if (!came.count(goal)) return false;
    for (Place at = goal; !(at.document == start.document && at.page == start.page);) {
        const auto& [from, step] = came.at(at);
        route->insert(route->begin(), step);
        at = from;
    }
    return true;
}

std::string RouteScript(const std::vector<RouteStep>& route, int settleMs) {
    return "# from the contents, page 1\nkey Return Return\nsleep " + std::to_string(settleMs) + "\nwait 1\n" +
           RouteCommands(route);
}

std::string RouteCommands(const std::vector<RouteStep>& route) {
    std::string script;
    for (const RouteStep& step : route) {
        if (step.click)
            script += "mouse " + std::to_string(step.x) + " " + std::to_string(step.y) + "\nwait 1\nclick left\n";
        else
            script += "key " + step.key + "\n";
        script += "wait 2\n# now " + step.to + "\n";
    }
    return script;
}
