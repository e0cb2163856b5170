// SPDX-License-Identifier: GPL-2.0-or-later
// A library's list as its maker writes it: every problem names a line of the text, the issues kept
// have numbers of their own and dates that exist, and the shelf and the feed are made of them
// with their titles escaped.
#include <set>
#include <string>
#include <vector>

#include "tools/library/library_list.h"
#include "tools/library/shelf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LibraryList list;
    std::vector<ListProblem> problems;
    const bool ok = ParseLibraryList(text, &list, &problems);
    if (ok != problems.empty()) __builtin_trap();
    int lines = 1;
    for (char c : text) lines += c == '\n';
    for (const ListProblem& p : problems)
        if (p.line < 1 || p.line > lines || p.message.empty()) __builtin_trap();
    Shelf shelf;
    shelf.list = list;
    std::set<uint32_t> numbers;
    for (const ListedIssue& issue : list.issues) {
        if (!numbers.insert(issue.number).second || issue.number == 0) __builtin_trap();
        IssueDate again;
        if (!ParseIssueDate(IsoDate(issue.date), &again) || IsoDate(again) != IsoDate(issue.date)) __builtin_trap();
        ShelfIssue s;
        s.number = issue.number;
        s.date = issue.date;
        s.title = issue.title;
        s.language = issue.language.empty() ? list.language : issue.language;
        shelf.issues.push_back(s);
    }
    SortNewestFirst(&shelf.issues);
    const std::string html = ShelfHtml(shelf), feed = ShelfFeed(shelf);
    for (const ShelfIssue& issue : shelf.issues)
        if (issue.title.find('<') != std::string::npos &&
            (html.find(">" + issue.title + "</span>") != std::string::npos ||
             feed.find("<title>" + issue.title + " (") != std::string::npos))
            __builtin_trap();
    return 0;
}
