// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/library/library_list.h"

#include <cstdio>
#include <map>

#include "tools/export/web_settings.h"

namespace {

// Reads the text of a library's list into a LibraryList, and reads and writes the dates that it
// holds. ParseLibraryList walks the text line by line: a line with a '|' is split into the fields
// of an issue, any other is a "key: value" setting. A faulty line adds a ListProblem and is
// skipped, so that one run reports the problems of many lines. Languages, titles and the address
// are checked by one shared WebSettings, and dates by ParseIssueDate, whose result IsoDate and
// AtomDate turn back into text.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Exactly `digits` decimal digits, or 1 to `digits` of them when `exact` is false.
bool Digits(const std::string& s, size_t digits, bool exact, long* out) {
    // The length limit also keeps the sum below from overflowing: the longest number asked for has
    // 9 digits, and 999999999 fits a 32-bit long.
    if (s.empty() || s.size() > digits || (exact && s.size() != digits)) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// `month` must be 1 to 12, as it indexes the table. 1900 is no leap year, 2000 is one.
int DaysIn(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Gives at least one field, even for an empty line, and keeps empty fields: "12 | 1998 | a.zip | |
// cs" gives five, the fourth empty, so that a language can be given without a title.
std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        size_t end = line.find(by, at);
        fields.push_back(Trim(line.substr(at, end == std::string::npos ? std::string::npos : end - at)));
        if (end == std::string::npos) return fields;
        at = end + 1;
    }
}

}  // namespace

bool ParseIssueDate(const std::string& text, IssueDate* out) {
    std::vector<std::string> parts = Split(text, '-');
    long y = 0, m = 0, d = 0;
    // Split never returns an empty list, so parts[0] exists. The exact four digits refuse "98",
    // and y < 1 refuses "0000".
    if (parts.size() > 3 || !Digits(parts[0], 4, true, &y) || y < 1) return false;
    if (parts.size() >= 2 && (!Digits(parts[1], 2, true, &m) || m < 1 || m > 12)) return false;
    // DaysIn is reached only with a month that passed the line before: "1998-02-29" fails here,
    // "2000-02-29" passes.
    if (parts.size() == 3 && (!Digits(parts[2], 2, true, &d) || d < 1 || d > DaysIn(int(y), int(m)))) return false;
    *out = IssueDate{int(y), int(m), int(d)};
    return true;
}

std::string IsoDate(const IssueDate& date) {
    char text[16];
    if (date.day) std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    else if (date.month) std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
    else std::snprintf(text, sizeof text, "%04d", date.year);
    return text;
}

std::string AtomDate(const IssueDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00Z", date.year, date.month ? date.month : 1,
                  date.day ? date.day : 1);
    return text;
}

bool ParseLibraryList(const std::string& text, LibraryList* out, std::vector<ListProblem>* problems) {
    *out = LibraryList();
    // `problems` may already hold entries of the caller's; only those added from here on decide
    // the result.
    const size_t before = problems->size();
    std::map<std::string, int> keys;       // a key -> its line
    std::map<uint32_t, int> numbers;       // an issue's number -> its line
    WebSettings check;                     // what a language, title or address may be
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        n++;
        // Trim leaves '\r' alone, so the end of a CRLF line has to go first.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        auto problem = [&](const std::string& message) { problems->push_back({n, message}); };
        std::string why;

        // The '|' is looked for before the ':', so a source or title with a colon still belongs to
        // an issue. In turn, the value of a key cannot hold a '|'.
        if (trimmed.find('|') == std::string::npos) {
            size_t colon = trimmed.find(':');
            if (colon == std::string::npos) {
                problem("expected 'key: value' or 'NUMBER | DATE | SOURCE'");
                continue;
            }
            const std::string key = Trim(trimmed.substr(0, colon)), value = Trim(trimmed.substr(colon + 1));
            if (key != "title" && key != "language" && key != "url" && key != "author") {
                problem("unknown key '" + key + "' (title, language, url, author)");
                continue;
            }
            if (keys.count(key)) {
                problem(key + " is given twice (first on line " + std::to_string(keys[key]) + ")");
                continue;
            }
            // Noted before the value is checked, so a second line with the key is reported as a
            // repeat even when the first one had a bad value.
            keys[key] = n;
            // An author has no setting of its own and is held to the rules of a title.
            if (!check.Set(key == "author" ? "title" : key, value, &why)) {
                problem(key + ": " + why);
                continue;
            }
            if (key == "title") out->title = value;
            if (key == "language") out->language = value;
            // The address is taken back from the settings rather than from the line; the other
            // values are kept as written.
            if (key == "url") out->url = check.Url();
            if (key == "author") out->author = value;
            continue;
        }

        std::vector<std::string> f = Split(trimmed, '|');
        if (f.size() < 3 || f.size() > 5) {
            problem("an issue is 'NUMBER | DATE | SOURCE', then '| TITLE' and '| LANGUAGE' when wanted");
            continue;
        }
        ListedIssue issue;
        issue.line = n;
        long number = 0;
        // Leading zeros are allowed, so "012" and "12" are the same issue number.
        if (!Digits(f[0], 9, false, &number) || number < 1) {
            problem("'" + f[0] + "' is no issue number (1 to 999999999)");
            continue;
        }
        issue.number = uint32_t(number);
        if (!ParseIssueDate(f[1], &issue.date)) {
            problem("'" + f[1] + "' is no date (1998, 1998-03 or 1998-03-21)");
            continue;
        }
        issue.source = f[2];
        if (issue.source.empty()) {
            problem("issue " + f[0] + " names no archive or project");
            continue;
        }
        if (f.size() >= 4 && !f[3].empty()) {
            if (!check.Set("title", f[3], &why)) {
                problem("title: " + why);
                continue;
            }
            issue.title = f[3];
        }
        if (f.size() == 5 && !f[4].empty()) {
            if (!check.Set("language", f[4], &why)) {
                problem("language: " + why);
                continue;
            }
            issue.language = f[4];
        }
        // Done last, so that a line refused above does not claim its number. emplace leaves an
        // existing entry as it is, and `first` then points to the line that had the number before.
        auto [first, fresh] = numbers.emplace(issue.number, n);
        if (!fresh) {
            problem("issue number " + std::to_string(issue.number) + " is given twice (first on line " +
                    std::to_string(first->second) + ")");
            continue;
        }
        out->issues.push_back(issue);
    }
    return problems->size() == before;
}
