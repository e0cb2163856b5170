// SPDX-License-Identifier: GPL-2.0-or-later
// The web export as a function, for `jqtool export` and the preview (defined with the command).
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ExportOptions {
    std::string codepage;        // the text's code page; empty: the issue's codepage.txt, else 437
    double audioSeconds = 600;   // each tune once through, cut at this many seconds; 0: no limit
    std::string live;            // the web build's site (build-web/site) to put beside the pages; empty: none
    std::string pagefind;        // the Pagefind program that indexes the site for its search; empty: no search
    std::string searchHref;      // the pages' search index (a site of many issues indexes them all in one
                                 // run of its own): its folder's address from the pages; empty: DIR/pagefind/
    std::string url;             // the address the site is published at; empty: web.txt's, else not known
    // The files the pages share (stylesheet, script, icon), named by their content: their folder
    // and the address of that folder from the pages. Empty: DIR/assets and "assets/". A site of
    // many issues gives each issue's export the same folder.
    std::string assets, assetsHref;
    unsigned workers = 0;        // threads that encode images and audio; 0: the machine's cores
    bool progress = false;       // a line per document and module on standard output
    bool quiet = false;          // no summary line at the end
    bool keepAudio = false;      // a module whose audio file is in OUT already keeps it (the preview)
    bool fastImages = false;     // page images compressed for speed over size (the preview)
    bool drafts = false;         // documents nothing leads to as well (the preview's drafts)
    // For a site of many issues (jqtool library), each empty or off when the site is one issue:
    std::vector<std::pair<std::string, std::string>> web;   // settings over web.txt's, as its keys
    std::string homeHref, homeTitle;   // a link first in every page's bar, and its words
    std::string edition;         // the issue's number and date: under the index's heading, and what
                                 // the search results of many issues name the issue by
    std::string livePrefix;      // the live reader's link up to the page's file name, for a reader
                                 // that many issues share (instead of `live`'s copy in DIR/live)
    bool contentNames = false;   // page images and tunes named by what they are made from, so that
                                 // a host may keep them for ever
    std::string* description = nullptr;   // when given: the index's description (its first words)
};

// SOURCE (an archive or a folder of loose files) as a web site in OUT; the command's status, with
// the command's messages on standard error.
int ExportIssue(const std::string& source, const std::string& out, const ExportOptions& options);
