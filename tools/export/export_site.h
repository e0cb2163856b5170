// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of jqtool export that do not need the machine: a document's pages, pictures and
// links read from its bytes, the screen rectangles a click reaches, and file names for the site.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "format/document.h"

struct ExportPicture {
    std::string name;
    int32_t x, y, keyed;
};

struct ExportLink {
    int32_t x1, y1, x2, y2;   // as stored in the document
    int32_t page;             // 0: a music module
    std::string name;
};

struct ExportPage {
    int32_t number;
    int32_t record;           // the page record's offset
    int32_t textOffset;
    std::vector<ExportPicture> pictures;   // the first DOC_PICTURES, which the viewer draws
    std::vector<ExportLink> links;         // the first DOC_LINKS, which the link table takes
    size_t pictureCount, linkCount;        // all of them, up to the end markers
    bool complete;            // false when a list ran past the document's end
};

struct ExportDocument {
    int32_t pageCount = 0;
    std::vector<uint8_t> title;   // raw bytes up to the NUL (at most 79)
    std::vector<ExportPage> pages;   // pages 1 to pageCount that the page table holds, in order
    std::vector<int32_t> missingPages;   // pages of 1 to pageCount that it does not hold
};

constexpr int32_t EXPORT_MAX_PAGES = DOC_MOST_PAGES;
constexpr int EXPORT_MAX_LINKS = DOC_LINKS;

// False, with a reason, when the bytes are no document at all (no header, page count below 1).
// Pages beyond EXPORT_MAX_PAGES are not read. Each page is looked up as the viewer does: the
// first page-table entry with its number, searching on through the document.
bool ReadExportDocument(ByteView doc, ExportDocument* out, std::string* error);
const ExportPage* FindExportPage(const ExportDocument& doc, int32_t number);

// The pixels a pointer can click, in screen coordinates, bounds inclusive: a point is inside a
// link when strictly between its bounds. Empty (w or h <= 0) when no pixel is.
struct ScreenBox {
    int32_t x, y, w, h;
    bool Empty() const { return w <= 0 || h <= 0; }
};
// A link record's box: columns x1+1 to x2-1, screen rows y1+26 to y2+24 (the table adds 25).
ScreenBox LinkScreenBox(const ExportLink& link);
// A panel row's box from its exclusive bounds.
ScreenBox PanelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The same box on the page picture, which the screen shows from row 65, clipped to 640 x 320.
ScreenBox PageBox(const ScreenBox& screen);

// A resource name as a file name for the web: lower case, letters, digits, '-' and '_' kept,
// anything else '_', a ".jqa" ending dropped. Never empty, never starting with '.'.
std::string SafeName(const std::string& resourceName);

// Gives every resource name its own safe base name; names equal but for case (resource names
// match that way) share one, others that would collide get "-2", "-3", ...
class SiteNames {
public:
    std::string Base(const std::string& resourceName);

private:
    std::map<std::string, std::string> byName_;   // lower-cased resource name -> base
    std::map<std::string, int> used_;
};

// "mainmenu-1.html" for page 1 of the document whose base is "mainmenu".
std::string PageFileName(const std::string& base, int32_t page);
