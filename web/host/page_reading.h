// SPDX-License-Identifier: GPL-2.0-or-later
// What a page says, for readers who cannot see the screen: the document's title, the page's
// lines of text and its links with the words under them, as the bytes the fonts draw (in the
// issue's code page: its entry codepage.txt names it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "web/host/reader_trail.h"

struct PageLink {
    std::string words;    // the text under it; may be empty
    int x = 0, y = 0;     // a point of the screen that hits it
    ReaderPlace to;       // page 0: a tune, by name
};

struct PageReading {
    bool found = false;   // the document could be fetched
    std::string title;
    int32_t pages = 0;
    std::vector<std::string> lines;   // the page's text, one per line, trailing blanks removed
    std::vector<PageLink> links;      // in the link table's order
};

// The page as the reader draws it: the text walked as the viewer walks it, from font 1.
PageReading ReadPage(const ReaderTrail& trail, const IssueFiles& issue, const ReaderPlace& place);
// A document's title; "" when it cannot be fetched.
std::string DocumentTitle(const KnownDocument& document);
