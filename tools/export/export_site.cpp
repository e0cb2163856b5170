// SPDX-License-Identifier: GPL-2.0-or-later
// Reading documents for the web export, link geometry and safe names.
#include "tools/export/export_site.h"

#include <algorithm>
#include <climits>

#include "format/document.h"

namespace {

// Turns a document's bytes into plain page, picture and link records for the web export, and
// supplies the geometry and file names that go with them. ReadExportDocument checks the header,
// then looks up each page number and has ReadPage copy the records found. Link corners pass
// through LinkScreenBox to a screen box, which PageBox moves and clips to the page. SiteNames
// keeps the names it has given out, so one instance has to serve a whole site for its names to
// stay distinct.
void ReadPage(const ByteView& doc, int32_t number, int32_t record, ExportPage* page) {
    PageRecords read;
    ReadPageRecords(doc, record, &read);
    page->number = number;
    page->record = record;
    page->textOffset = read.text;
    for (const PictureRecord& p : read.pictures) page->pictures.push_back({p.name.name, p.x, p.y, p.keyed});
    for (const LinkRecord& l : read.links) page->links.push_back({l.x1, l.y1, l.x2, l.y2, l.page, l.name.name});
    page->pictureCount = read.pictureCount;
    page->linkCount = read.linkCount;
    page->complete = read.linksEnded;
}

// Sum without overflow, saturating.
int32_t Add(int32_t a, int32_t b) {
    int64_t s = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

}  // namespace

// On failure, out may hold what was read before the problem, such as the page count and title.
bool ReadExportDocument(ByteView doc, ExportDocument* out, std::string* error) {
    *out = ExportDocument();
    if (!doc.Has(0, DOC_PAGE_TABLE_AT)) {
        *error = "shorter than a document header (" + std::to_string(doc.Size()) + " bytes)";
        return false;
    }
    doc.I32(DOC_PAGE_COUNT_AT, &out->pageCount);
    if (out->pageCount < 1) {
        *error = "page count " + std::to_string(out->pageCount);
        return false;
    }
    char title[DOC_TITLE_BYTES];
    size_t length = ReadTextField(doc, DOC_TITLE_AT, DOC_TITLE_BYTES, title, nullptr);
    // Built from the returned length, so it does not depend on a terminating zero.
    out->title.assign(title, title + length);

    // Limits the lookups when a document claims a huge number of pages; out->pageCount keeps the
    // claimed number.
    int32_t last = std::min(out->pageCount, EXPORT_MAX_PAGES);
    for (int32_t number = 1; number <= last; number++) {
        int32_t record = -1;
        if (!FindPageRecord(doc, number, &record)) {
            // A gap is noted and passed over: with a count of 5 and records for 1, 2 and 4,
            // missingPages holds 3 and 5. Only a document with no page at all fails.
            out->missingPages.push_back(number);
            continue;
        }
        ExportPage page;
        ReadPage(doc, number, record, &page);
        out->pages.push_back(page);
    }
    if (out->pages.empty()) {
        *error = "page count " + std::to_string(out->pageCount) + ", but no such page in its page table";
        return false;
    }
    return true;
}

// The pointer leads into doc.pages, so it is valid while that document lives and its list is
// unchanged. A number without a page gives nullptr.
const ExportPage* FindExportPage(const ExportDocument& doc, int32_t number) {
    for (const ExportPage& p : doc.pages)
        if (p.number == number) return &p;
    return nullptr;
}

// The box inside a border whose corners are given: x1 = 10 and x2 = 20 give x = 11 and w = 9,
// columns 11 to 19. Adjacent corners give a size of 0 and reversed ones a negative size.
ScreenBox PanelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ScreenBox box;
    box.x = Add(x1, 1);
    box.y = Add(y1, 1);
    // Subtracted in 64 bits, since corners of opposite sign can differ by more than an int32_t
    // holds.
    box.w = int32_t(std::clamp<int64_t>(int64_t(x2) - x1 - 1, INT32_MIN, INT32_MAX));
    box.h = int32_t(std::clamp<int64_t>(int64_t(y2) - y1 - 1, INT32_MIN, INT32_MAX));
    return box;
}

ScreenBox LinkScreenBox(const ExportLink& link) {
    return PanelBox(link.x1, LinkScreenRow(link.y1), link.x2, LinkScreenRow(link.y2));
}

// Subtracts PAGE_SCREEN_TOP from the rows and keeps the part on the page. A box at x = -5 with w =
// 20 ends at 15, so it becomes x = 0 with w = 15. The edges are summed in 64 bits because the
// inputs may be saturated.
ScreenBox PageBox(const ScreenBox& screen) {
    if (screen.Empty()) return {0, 0, 0, 0};
    int64_t x0 = std::max<int64_t>(screen.x, 0), y0 = std::max<int64_t>(int64_t(screen.y) - PAGE_SCREEN_TOP, 0);
    int64_t x1 = std::min<int64_t>(int64_t(screen.x) + screen.w, PAGE_WIDTH);
    int64_t y1 = std::min<int64_t>(int64_t(screen.y) + screen.h - PAGE_SCREEN_TOP, PAGE_HEIGHT);
    // A box wholly off the page would end up with a size of zero or less; it becomes the all-zero
    // box instead.
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

std::string SafeName(const std::string& resourceName) {
    std::string name = resourceName;
    // The extension goes when something stands before it: "Reader One.JQA" becomes "reader_one",
    // but ".jqa" alone becomes "_jqa".
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == ".jqa") name.resize(name.size() - 4);
    }
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    // Happens for an empty resource name alone, as the steps above leave at least one character of
    // any other.
    if (out.empty()) out = "_";
    return out;
}

// Names that differ in ASCII case share one entry, and asking again returns the same base.
// Different names may meet in SafeName: "a b.jqa" and "a_b.jqa" give "a_b" and "a_b-2", the plain
// form going to whichever is asked for first.
std::string SiteNames::Base(const std::string& resourceName) {
    std::string key;
    for (char c : resourceName) key += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    auto found = byName_.find(key);
    if (found != byName_.end()) return found->second;
    std::string base = SafeName(resourceName);
    std::string candidate = base;
    // Tests the suffixed names too, since another resource may already own "a_b-2".
    for (int n = 2; used_.count(candidate); n++) candidate = base + "-" + std::to_string(n);
    used_[candidate] = 1;
    byName_[key] = candidate;
    return candidate;
}

std::string PageFileName(const std::string& base, int32_t page) {
    // The page follows the last hyphen, so a numbered base stays distinct: "a-2" with page 1 gives
    // "a-2-1.html".
    return base + "-" + std::to_string(page) + ".html";
}
