// Reading documents for the web export, link geometry and safe names.
#include "tools/export/export_site.h"

#include <algorithm>
#include <climits>

#include "format/page_records.h"

namespace {

constexpr size_t kPageCountAt = 4, kTitleAt = 8, kTitleBytes = 80, kPageTableAt = 88;
constexpr int32_t kPageTop = 65, kPageWidth = 640, kPageHeight = 320;

void ReadPage(const ByteView& doc, int32_t number, int32_t record, ExportPage* page) {
    PageRecords read;
    ReadPageRecords(doc, record, &read);
    page->number = number;
    page->textOffset = read.text;
    for (const PictureRecord& p : read.pictures) page->pictures.push_back({p.name.name, p.x, p.y, p.keyed});
    for (const LinkRecord& l : read.links) page->links.push_back({l.x1, l.y1, l.x2, l.y2, l.page, l.name.name});
    page->complete = read.linksEnded;
}

// Sum without overflow, saturating.
int32_t Add(int32_t a, int32_t b) {
    int64_t s = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

}  // namespace

bool ReadExportDocument(ByteView doc, ExportDocument* out, std::string* error) {
    *out = ExportDocument();
    if (!doc.Has(0, kPageTableAt)) {
        *error = "shorter than a document header (" + std::to_string(doc.Size()) + " bytes)";
        return false;
    }
    doc.I32(kPageCountAt, &out->pageCount);
    if (out->pageCount < 1) {
        *error = "page count " + std::to_string(out->pageCount);
        return false;
    }
    for (size_t k = 0; k < kTitleBytes - 1 && doc.Data()[kTitleAt + k] != 0; k++)
        out->title.push_back(doc.Data()[kTitleAt + k]);

    int32_t last = std::min(out->pageCount, EXPORT_MAX_PAGES);
    for (int32_t number = 1; number <= last; number++) {
        int32_t record = -1;
        bool found = false;
        for (size_t at = kPageTableAt; doc.Has(at, 8); at += 8) {
            int32_t n = 0;
            doc.I32(at, &n);
            if (n == number) {
                doc.I32(at + 4, &record);
                found = true;
                break;
            }
        }
        if (!found) {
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

const ExportPage* FindExportPage(const ExportDocument& doc, int32_t number) {
    for (const ExportPage& p : doc.pages)
        if (p.number == number) return &p;
    return nullptr;
}

ScreenBox PanelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ScreenBox box;
    box.x = Add(x1, 1);
    box.y = Add(y1, 1);
    box.w = int32_t(std::clamp<int64_t>(int64_t(x2) - x1 - 1, INT32_MIN, INT32_MAX));
    box.h = int32_t(std::clamp<int64_t>(int64_t(y2) - y1 - 1, INT32_MIN, INT32_MAX));
    return box;
}

ScreenBox LinkScreenBox(const ExportLink& link) {
    return PanelBox(link.x1, Add(link.y1, 25), link.x2, Add(link.y2, 25));
}

ScreenBox PageBox(const ScreenBox& screen) {
    if (screen.Empty()) return {0, 0, 0, 0};
    int64_t x0 = std::max<int64_t>(screen.x, 0), y0 = std::max<int64_t>(int64_t(screen.y) - kPageTop, 0);
    int64_t x1 = std::min<int64_t>(int64_t(screen.x) + screen.w, kPageWidth);
    int64_t y1 = std::min<int64_t>(int64_t(screen.y) + screen.h - kPageTop, kPageHeight);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

std::string SafeName(const std::string& resourceName) {
    std::string name = resourceName;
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
    if (out.empty()) out = "_";
    return out;
}

std::string SiteNames::Base(const std::string& resourceName) {
    std::string key;
    for (char c : resourceName) key += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    auto found = byName_.find(key);
    if (found != byName_.end()) return found->second;
    std::string base = SafeName(resourceName);
    std::string candidate = base;
    for (int n = 2; used_.count(candidate); n++) candidate = base + "-" + std::to_string(n);
    used_[candidate] = 1;
    byName_[key] = candidate;
    return candidate;
}

std::string PageFileName(const std::string& base, int32_t page) {
    return base + "-" + std::to_string(page) + ".html";
}
