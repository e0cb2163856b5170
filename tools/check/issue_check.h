// SPDX-License-Identifier: GPL-2.0-or-later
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
// The issue's code page (its "codepage.txt", else 437) is held against the marks jqtool leaves on
// the fonts and documents it writes, and the closing text against the text screen's code page.
// Entries the reader never asks for, and documents nothing reaches, are reported as warnings.
//
// Pages that share a page record are one page to check (its problems are told at the first of
// them), a text is walked once whatever records share it, and no further than
// PAGE_TEXT_MOST_BYTES; of a page's pictures only those the reader draws are looked at.
//
// Errors are what makes the reader misbehave: it ends with status 1, shows or plays nothing, or
// shows text, pictures or links other than they were made (cut, lost, garbled, unclickable).
// Warnings are the rest: bytes that are never read, entries nothing uses, names the reader cuts.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/check/issue_source.h"

struct CheckProblem {
    bool error = true;     // false: a warning
    std::string source;    // "FILE:LINE" of the record in a document's source, when known
    std::string text;      // "NAME: ...", "DOC.jqa page N: ..."
    // A warning's kind, by which an issue project accepts it: "unused", "unreached", "name-cut",
    // "codepage", "closing-text", "page-table", "font-cells", "archive", "no-key".
    std::string kind;
};

// The most problems a report lists; the rest are counted.
constexpr size_t CHECK_MOST_PROBLEMS = 10000;

struct CheckReport {
    std::vector<CheckProblem> problems;
    size_t unlisted = 0;                 // problems past CHECK_MOST_PROBLEMS, counted in errors and warnings
    int errors = 0, warnings = 0;
    int documents = 0;                   // documents reached and read
    int pages = 0;                       // pages checked
    std::string codepage;                // the issue's code page, as used
};

// "FILE:LINE: error: TEXT", "warning: TEXT", ...
std::string FormatProblem(const CheckProblem& problem);

// Where a document was written: its source file and, per page (index page - 1), the source line
// of each picture and link record in order (the document compiler gives both).
struct CheckDocumentSource {
    std::string file;
    std::vector<std::vector<int>> pictureLines, linkLines;
};

struct CheckOptions {
    std::map<std::string, CheckDocumentSource> sources;   // by document name, in any case
};

CheckReport CheckIssue(const IssueSource& source, const CheckOptions& options = CheckOptions());
