// SPDX-License-Identifier: GPL-2.0-or-later
// A library's own pages, made from what it knows of its issues: the shelf (index.html: every
// issue's cover, title, number and date, newest first, and the search over all of them), the
// Atom feed of the newest issues, and for search engines a sitemap index of the issues' sitemaps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/library/library_list.h"

// An issue as the shelf shows it. Its folder on the site is its number.
struct ShelfIssue {
    uint32_t number = 0;
    IssueDate date;
    std::string title, language, description;
    std::string cover, cover2x;   // its cover's files in assets/, 160 x 120 and 320 x 240
    std::string icon;             // its icon's file in assets/
    std::string updated;          // when its pages were last made, as Atom writes a time
};

struct Shelf {
    LibraryList list;                 // the library's title, language, address and author
    std::vector<ShelfIssue> issues;   // newest first
    std::string stylesheet, script;   // the shared files in assets/
    bool search = false;              // search/bundles.json lists the search's bundles
    bool live = false;                // live/ holds the reader, each issue's archive N/issue/
};

constexpr size_t FEED_ENTRIES = 50;   // the newest issues in the feed

// The folder of an issue on the site: "12".
std::string IssueFolder(uint32_t number);
// The live reader's address for an issue, from a page in `from` folders below the site's top.
std::string LiveReaderHref(uint32_t number, const std::string& back, int from);

// Issues newest first: by date, then by number.
void SortNewestFirst(std::vector<ShelfIssue>* issues);

std::string ShelfHtml(const Shelf& shelf);
std::string ShelfFeed(const Shelf& shelf);
// Empty when the site's address is not known.
std::string ShelfSitemap(const Shelf& shelf);
