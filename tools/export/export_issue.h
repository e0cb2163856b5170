// SPDX-License-Identifier: GPL-2.0-or-later
// The web export as a function, for `jqtool export` and the preview (defined with the command).
#pragma once
#include <string>

struct ExportOptions {
    std::string codepage;        // the text's code page; empty: the issue's codepage.txt, else 437
    double audioSeconds = 600;   // each tune once through, cut at this many seconds; 0: no limit
    std::string live;            // the web build's site (build-web/site) to put beside the pages; empty: none
    bool progress = false;       // a line per document and module on standard output
    bool quiet = false;          // no summary line at the end
    bool keepAudio = false;      // a module whose audio file is in OUT already keeps it (the preview)
    bool fastImages = false;     // page images compressed for speed over size (the preview)
    bool drafts = false;         // documents nothing leads to as well (the preview's drafts)
};

// SOURCE (an archive or a folder of loose files) as a web site in OUT; the command's status, with
// the command's messages on standard error.
int ExportIssue(const std::string& source, const std::string& out, const ExportOptions& options);
