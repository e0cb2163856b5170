// What a page says, for readers who cannot see the screen: the document's title, the page's
// lines of text and its links with the words under them, decoded from the issue's code page
// (its entry codepage.txt, else 437) to UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "web/host/reader_trail.h"

// A code page's 256 characters as UTF-8, from the C library's iconv.
class CodePageText {
public:
    // False when iconv knows neither the name nor "CP" and the name; the table is then 437's,
    // or, without that, ASCII's with U+FFFD for the rest.
    bool Load(const std::string& name);
    // Control characters and bytes the code page lacks read as U+FFFD.
    std::string Decode(const uint8_t* bytes, size_t size) const;
    const std::string& Of(uint8_t byte) const { return utf8_[byte]; }

private:
    std::string utf8_[256];
};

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
PageReading ReadPage(const ReaderTrail& trail, const IssueFiles& issue, const CodePageText& codePage,
                     const ReaderPlace& place);
