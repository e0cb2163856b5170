// SPDX-License-Identifier: GPL-2.0-or-later
// The words of a library's own pages, and its dates, in English, Czech, German and French (the
// languages the web edition has words for; English words and ISO dates for the others).
#pragma once
#include <string>

#include "tools/library/library_list.h"

enum LibraryWord {
    LIBRARY_NUMBER,       // before an issue's number: "No. 12"
    LIBRARY_SEARCH_ALL,   // the search box's label where it searches every issue
    LIBRARY_FEED,         // the link to the feed
    LIBRARY_WORD_COUNT
};

const std::string& LibraryWordIn(const std::string& language, LibraryWord word);

// "March 1998", "21 March 1998", "1998" in the language; ISO dates for others.
std::string DateIn(const std::string& language, const IssueDate& date);

// "No. 12, March 1998": an issue's number and date, as its pages and the shelf show them.
std::string EditionIn(const std::string& language, uint32_t number, const IssueDate& date);
