// SPDX-License-Identifier: GPL-2.0-or-later
// The list of a library of issues (jqtool library): plain UTF-8 text. Lines of "key: value" set
// the library's own title, language, address and author; every other line names one issue:
//
//   NUMBER | DATE | SOURCE [| TITLE [| LANGUAGE]]
//
// SOURCE is an archive or an issue project (relative to the list's folder); TITLE and LANGUAGE,
// when given, win over the issue's own. '#' starts a comment line; blank lines are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A date as a list gives it: a year, a month of it, or a day (month and day 0 when not given).
struct IssueDate {
    int year = 0, month = 0, day = 0;
    bool operator<(const IssueDate& o) const {
        return year != o.year ? year < o.year : month != o.month ? month < o.month : day < o.day;
    }
};
// "1998", "1998-03", "1998-03-01"; false for anything else or a day the month has not.
bool ParseIssueDate(const std::string& text, IssueDate* out);
std::string IsoDate(const IssueDate& date);   // as it was written
std::string AtomDate(const IssueDate& date);  // "1998-03-01T00:00:00Z", the first day of what it names

struct ListedIssue {
    int line = 0;
    uint32_t number = 0;      // 1 to 999,999,999: its folder on the site
    IssueDate date;
    std::string source;       // as written
    std::string title;        // empty: the issue's own (web.txt, else its contents' title)
    std::string language;     // empty: the issue's own (web.txt, else en)
};

struct LibraryList {
    std::string title = "Library";
    std::string language = "en";
    std::string url;          // ends in '/'; empty: not known
    std::string author;       // the feed's author; empty: the title
    std::vector<ListedIssue> issues;   // in the list's order
};

struct ListProblem {
    int line;
    std::string message;
};

// Every problem of the list, each at its line (a bad number, date or language, a number given
// twice, a key given twice or unknown, an issue without its three fields); true when none.
bool ParseLibraryList(const std::string& text, LibraryList* out, std::vector<ListProblem>* problems);
