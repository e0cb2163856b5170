// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/library/library_words.h"

#include <cctype>

namespace {

// English, Czech, German, French.
const std::string kWords[LIBRARY_WORD_COUNT][4] = {
    {"No.", "\u010d.", "Nr.", "n\u00b0"},
    {"Search all issues", "Hledat ve v\u0161ech \u010d\u00edslech", "In allen Ausgaben suchen",
     "Rechercher dans tous les num\u00e9ros"},
    {"Feed (Atom)", "Odb\u011br novinek (Atom)", "Feed (Atom)", "Flux (Atom)"},
};

// The months alone ("March 1998") and after a day ("21 March 1998"): Czech takes the genitive.
const char* const kMonths[4][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"leden", "\u00fanor", "b\u0159ezen", "duben", "kv\u011bten", "\u010derven", "\u010dervenec", "srpen",
     "z\u00e1\u0159\u00ed", "\u0159\u00edjen", "listopad", "prosinec"},
    {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"janvier", "f\u00e9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00fbt", "septembre", "octobre",
     "novembre", "d\u00e9cembre"},
};
const char* const kCzechGenitive[12] = {"ledna", "\u00fanora", "b\u0159ezna", "dubna", "kv\u011btna", "\u010dervna",
                                         "\u010dervence", "srpna", "z\u00e1\u0159\u00ed", "\u0159\u00edjna", "listopadu",
                                         "prosince"};

// 0 to 3 for a language of the table ("de-AT" is German), -1 for others.
int Known(const std::string& language) {
    std::string primary;
    // Compares only what stands before the first '-', in lower case: "DE-at" becomes "de". An
    // empty language matches nothing and gives -1.
    for (char c : language) {
        if (c == '-') break;
        primary += char(std::tolower(static_cast<unsigned char>(c)));
    }
    // The order here is that of the columns of kWords and the rows of kMonths; a new language
    // needs its place in all three, and a case in DateIn if its days are written in another way.
    const char* const names[4] = {"en", "cs", "de", "fr"};
    for (int k = 0; k < 4; k++)
        if (primary == names[k]) return k;
    return -1;
}

}  // namespace

// Falls back to English for a language outside the table. The reference is to the static table, so
// it stays valid.
const std::string& LibraryWordIn(const std::string& language, LibraryWord word) {
    int k = Known(language);
    return kWords[word][k < 0 ? 0 : k];
}

std::string DateIn(const std::string& language, const IssueDate& date) {
    const int k = Known(language);
    const std::string year = std::to_string(date.year);
    // A bare year reads the same in the four languages, so it takes the ISO form too. This also
    // keeps month 0 away from the index below.
    if (k < 0 || !date.month) return IsoDate(date);
    const std::string month = kMonths[k][date.month - 1];
    if (!date.day) return month + " " + year;
    const std::string day = std::to_string(date.day);
    switch (k) {
        case 1: return day + ". " + kCzechGenitive[date.month - 1] + " " + year;
        case 2: return day + ". " + month + " " + year;
        // French writes the first of a month as an ordinal: "1er mars 1998", but "2 mars 1998".
        case 3: return (date.day == 1 ? std::string("1er") : day) + " " + month + " " + year;
        default: return day + " " + month + " " + year;
    }
}

// For a language outside the table the two fallbacks meet: "No. 12, 1998-03".
std::string EditionIn(const std::string& language, uint32_t number, const IssueDate& date) {
    return LibraryWordIn(language, LIBRARY_NUMBER) + " " + std::to_string(number) + ", " + DateIn(language, date);
}
