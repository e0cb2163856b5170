// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/system/issue/issue_support.h"


#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "format/document.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace issue {

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::map<std::string, std::string>& env) {
    return testsupport::RunProgram(
        program, args, dir, {"JQ_DISPLAY", "JQ_SCRIPT", "JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "JQ_SCALE"}, env);
}

bool Image::Load(const std::string& path) {
    // Four channels are asked for because At and the tests step through rgba four bytes at a time.
    return testsupport::ReadPng(path, 4, &width, &height, &rgba);
}

std::vector<uint8_t> Entry(const std::string& name) {
    // The archive is unpacked once, by the tool a magazine maker would use.
    static testsupport::ScratchFolder unpacked{"issue-test-"};
    // Both statics are set on the first call and kept for the life of the process, so later calls
    // only read files. A failed unpack is remembered too: every later call then returns no bytes,
    // and nothing is tried again.
    static bool done = RunProgram(JQTOOL_PATH, {"unpack", ISSUE_ARCHIVE, unpacked.Str()}).status == 0;
    if (!done) return {};
    std::ifstream f(unpacked.Str() + "/" + name, std::ios::binary);
    if (!f) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListedNames() {
    RunResult run = RunProgram(JQTOOL_PATH, {"list", ISSUE_ARCHIVE});
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        // Only the first word of a line is the name; the rest is dropped, and a blank line adds
        // nothing.
        if (words >> name) names.push_back(name);
    }
    return names;
}

const DocPage* Document::Page(int number) const {
    // Pages are matched by their stored number, not by position. The pointer goes into the vector
    // and lasts only while pages is unchanged.
    for (const DocPage& p : pages)
        if (p.number == number) return &p;
    return nullptr;
}

bool ParseDocument(const std::vector<uint8_t>& b, Document* doc) {
    ByteView view(b.data(), b.size());
    int32_t count = 0;
    // The tests run left to right, so count is compared only once it has been read. The title and
    // pages are replaced after this point, so a later false can leave doc partly filled.
    if (!view.Has(0, DOC_PAGE_TABLE_AT) || !view.I32(DOC_PAGE_COUNT_AT, &count) || count < 1 || count > DOC_MOST_PAGES)
        return false;
    char title[DOC_TITLE_BYTES];
    doc->title.assign(title, ReadTextField(view, DOC_TITLE_AT, DOC_TITLE_BYTES, title, nullptr));
    doc->pages.clear();
    std::vector<PageTableEntry> table = ReadPageTable(view, count);
    if (table.size() != static_cast<size_t>(count)) return false;
    for (const PageTableEntry& entry : table) {
        PageRecords records;
        ReadPageRecords(view, entry.record, &records);
        // A link list that doesn't reach its end mark fails the whole document, not just its page.
        if (!records.linksEnded) return false;
        DocPage page{entry.number, {}};
        // Rows go through LinkScreenRow to become screen rows, while columns are taken as stored.
        for (const LinkRecord& l : records.links)
            page.links.push_back({l.x1, LinkScreenRow(l.y1), l.x2, LinkScreenRow(l.y2), l.page, l.name.name});
        doc->pages.push_back(page);
    }
    return true;
}

}  // namespace issue
