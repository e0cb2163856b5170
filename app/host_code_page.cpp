// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/host_code_page.h"

#include <vector>

#include "app/host_issue_files.h"

namespace {

// Fetches a small text entry from the issue, cuts its first line down to a bare name and turns
// that into a code page number, falling back to 437.
constexpr const char* kEntry = "codepage.txt";
constexpr uint64_t kMostBytes = 256;   // one line holding a name; anything longer is no code page

}  // namespace

bool ReadIssueCodePage(const DriveConfig& drive, std::string* name) {
    std::vector<uint8_t> bytes;
    if (!IssueFiles(drive).Fetch(kEntry, &bytes, kMostBytes)) return false;
    std::string text(bytes.begin(), bytes.end());
    text = text.substr(0, text.find_first_of("\r\n"));
    // Only spaces are trimmed: "  852 " has first 2 and last 4, giving "852". A blank line gives
    // an empty name and still counts as read.
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    *name = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    return true;
}

int IssueTextCodePage(const DriveConfig& drive) {
    std::string name;
    int number = ReadIssueCodePage(drive, &name) ? TextCodePageNumber(name) : 0;
    return number != 0 ? number : 437;
}
