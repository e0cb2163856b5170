// The issue linter behind `jqtool check`: everything the reader would fetch from an issue, and
// every limit of the formats it trusts, checked without running the reader.
//
// Reached are the reader's own names (fonts, intro and panel pictures, "music1.xm",
// "music2.xm", "oskel.txt", and the documents of the Menu, Help and Music buttons and the
// top-left corner) and every document a link reaches from them, transitively; all pages of a
// reached document are checked, since page turning reaches them all.
//
// The font carries over from page to page, so text a page draws before it selects a font is
// checked in every font that can be current then: font 1 (start-up) and the last font of each
// reached page that selects one (Back can lead from any page to any page shown earlier).
//
// Pages that share a page record are one page to check (its problems are told at the first of
// them), a text is walked once whatever records share it, and no further than
// PAGE_TEXT_MOST_BYTES; of a page's pictures only those the reader draws are looked at.
#pragma once
#include <string>
#include <vector>

#include "tools/check/issue_source.h"

// The most problem lines a report lists; the rest are counted.
constexpr size_t CHECK_MOST_PROBLEMS = 10000;

struct CheckReport {
    std::vector<std::string> problems;   // one line each, "NAME: ..." or "DOC.jqa page N: ..."
    size_t unlisted = 0;                 // problems past CHECK_MOST_PROBLEMS
    int documents = 0;                   // documents reached and read
    int pages = 0;                       // pages checked
};

CheckReport CheckIssue(const IssueSource& source);
