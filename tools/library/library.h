// SPDX-License-Identifier: GPL-2.0-or-later
// `jqtool library`: many issues as one static site. Each issue of the list (an archive, or an
// issue project built first) is exported as its web edition into the folder of its number, with
// its live reader; the shelf, the feed and the search over all issues (a Pagefind bundle per
// language) are made around them. Only what changed since the last run is made again: the work
// folder keeps what each issue was made from. Everything is made in a folder beside DIR and moved
// in when all of it is made, so that nothing of DIR changes when anything fails.
#pragma once
#include <string>

struct LibraryOptions {
    std::string list;            // the list of issues
    std::string out;             // the site's folder
    std::string work;            // empty: work/ beside OUT
    std::string live;            // the web build's site (build-web/site); empty: no live reader
    std::string pagefind;        // the Pagefind program; empty: no search
    double audioSeconds = 600;   // as export's
    bool progress = false;       // a line per issue as it is made
};

// The command's status, with its messages on standard error.
int BuildLibrary(const LibraryOptions& options);
