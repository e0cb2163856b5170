// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/reader_route.h"

#include <deque>
#include <map>

#include "app/screen.h"
#include "format/document.h"
#include "format/document_writer.h"

namespace {

// The range the reader gives its mouse driver: the pointer reaches no further.
constexpr int kPointerMaxX = 618, kPointerMaxY = 463;

struct Place {
    std::string document;   // lower case
    int page;
    bool operator<(const Place& o) const { return document != o.document ? document < o.document : page < o.page; }
    bool operator==(const Place& o) const { return document == o.document && page == o.page; }
};

// Both edges are outside: from x1 10 to x2 13 only columns 11 and 12 hit, which is why ClickPoint
// scans from x1 + 1.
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

// False when the document can't be fetched or its page count is unreadable or below 1. A page
// without a record still counts, as it can be turned to, but has no links.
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
    // The middle is tried first; only when something covers it are the inner points scanned, row
    // by row from the top left.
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
    // For a row from 450 to 480 the middle is 465, past 463, so the middle of the reachable part
    // is taken: (450 + 463 + 1) / 2 gives 457.
    if (*y > kPointerMaxY) *y = (row.y1 + kPointerMaxY + 1) / 2;
}

std::string Where(const Place& p) {
    return p.document + " page " + std::to_string(p.page);
}

// Breadth first from the contents' page 1 over what the reader does on a click or a key.
class Ways {
public:
    explicit Ways(const IssueSource& issue) : issue_(issue) {}

    // Goes on until `goal` is reached (nullptr: until nothing is left); false when it is not.
    bool Explore(const Place* goal);
    const std::vector<Place>& Reached() const { return order_; }   // nearest first
    std::vector<RouteStep> RouteTo(Place goal) const;
    const Pages* PagesOf(const std::string& name);

private:
    const IssueSource& issue_;
    std::map<std::string, Pages> docs_;
    std::map<Place, std::pair<Place, RouteStep>> came_;   // place -> where from, and how
    std::vector<Place> order_;
    std::deque<Place> queue_;
    bool started_ = false;
};

const Pages* Ways::PagesOf(const std::string& name) {
    auto [it, fresh] = docs_.try_emplace(Lower(name));
    if (fresh && !ReadPages(issue_, name, &it->second)) it->second.count = 0;
    return it->second.count ? &it->second : nullptr;
}

bool Ways::Explore(const Place* goal) {
    if (!started_) {
        started_ = true;
        const Place start{Lower(MAIN_MENU), 1};
        if (!PagesOf(start.document)) return false;
        came_.emplace(start, std::make_pair(start, RouteStep()));
        order_.push_back(start);
        queue_.push_back(start);
    }
    while (!queue_.empty() && !(goal && came_.count(*goal))) {
        Place here = queue_.front();
        queue_.pop_front();
        const Pages& pages = *PagesOf(here.document);
        auto reach = [&](Place to, RouteStep step) {
            const Pages* target = PagesOf(to.document);
            if (!target || to.page < 1 || to.page > target->count || came_.count(to)) return;
            step.to = Where(to);
            came_.emplace(to, std::make_pair(here, step));
            order_.push_back(to);
            queue_.push_back(to);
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
    return goal ? came_.count(*goal) > 0 : !came_.empty();
}

std::vector<RouteStep> Ways::RouteTo(Place at) const {
    std::vector<RouteStep> route;
    for (;;) {
        const auto& [from, step] = came_.at(at);
        if (from == at) return route;   // the start
        route.insert(route.begin(), step);
        at = from;
    }
}

// A point for a link of its own on a page: in the pointer's range, in no panel row and in no link
// of the page. Sought from near the screen's lower right corner, on the panel, where a reader
// hardly clicks, though not in the corner itself, where a pointer flung there stops.
bool DoorPoint(const std::vector<std::pair<Box, LinkRecord>>& links, int* x, int* y) {
    for (int py = kPointerMaxY - 8; py > 0; py--)
        for (int px = kPointerMaxX - 8; px > 0; px--) {
            bool free = true;
            for (const PanelRow& row : PANEL_ROWS) free = free && !Box{row.x1, row.y1, row.x2, row.y2}.Holds(px, py);
            for (const auto& link : links) free = free && !link.first.Holds(px, py);
            if (free) {
                *x = px, *y = py;
                return true;
            }
        }
    return false;
}

}  // namespace

bool FindRoute(const IssueSource& issue, const std::string& document, int page, std::vector<RouteStep>* route) {
    route->clear();
    Ways ways(issue);
    const Place goal{Lower(document), page};
    if (!ways.Explore(&goal)) return false;
    *route = ways.RouteTo(goal);
    return true;
}

std::set<std::string> ReachedDocuments(const IssueSource& issue) {
    Ways ways(issue);
    ways.Explore(nullptr);
    std::set<std::string> documents;
    for (const Place& p : ways.Reached()) documents.insert(p.document);
    return documents;
}

bool FindDraftRoute(const IssueSource& issue, const std::string& document, int page, DraftRoute* out) {
    *out = DraftRoute();
    Ways ways(issue);
    const Pages* draft = ways.PagesOf(document);
    if (document.size() >= DOC_NAME_BYTES || !draft || page < 1 || page > draft->count || !ways.Explore(nullptr))
        return false;
    for (const Place& host : ways.Reached()) {
        std::vector<uint8_t> bytes;
        std::string why;
        int32_t record = -1;
        PageRecords records;
        if (issue.Fetch(host.document, &bytes, &why) != IssueSource::FOUND) continue;
        ByteView view(bytes.data(), bytes.size());
        if (!FindPageRecord(view, host.page, &record)) continue;
        ReadPageRecords(view, record, &records);
        if (!records.linksEnded || records.linkCount >= size_t(DOC_LINKS)) continue;   // no room in the table
        static const std::vector<std::pair<Box, LinkRecord>> kNoLinks;
        const Pages* pages = ways.PagesOf(host.document);
        auto onPage = pages->links.find(host.page);
        int x, y;
        if (!DoorPoint(onPage == pages->links.end() ? kNoLinks : onPage->second, &x, &y)) continue;
        LinkRecord door;
        door.x1 = x - 1, door.x2 = x + 1;
        door.y1 = y - 1 - LINK_ROW_OFFSET, door.y2 = y + 1 - LINK_ROW_OFFSET;
        door.page = page;
        door.name = document;
        std::vector<LinkRecord> links = records.links;
        links.push_back(door);
        if (!ReplacePageRecord(&bytes, host.page, records.pictures, links)) continue;
        out->route = ways.RouteTo(host);
        out->route.push_back(RouteStep{true, x, y, "", Where({Lower(document), page}) + ", a draft"});
        out->document = host.document;
        out->bytes = std::move(bytes);
        return true;
    }
    return false;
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
