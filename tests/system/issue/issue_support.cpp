#include "tests/system/issue/issue_support.h"


#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace issue {

namespace {

bool I32(const std::vector<uint8_t>& b, size_t offset, int32_t* out) {
    if (offset > b.size() || b.size() - offset < 4) return false;
    *out = static_cast<int32_t>(uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
                                uint32_t{b[offset + 3]} << 24);
    return true;
}

std::string Name(const std::vector<uint8_t>& b, size_t offset, size_t size) {
    std::string s;
    for (size_t i = 0; i < size && offset + i < b.size() && b[offset + i]; ++i) s.push_back(static_cast<char>(b[offset + i]));
    return s;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::map<std::string, std::string>& env) {
    return testsupport::RunProgram(
        program, args, dir, {"JQ_DISPLAY", "JQ_SCRIPT", "JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "JQ_SCALE"}, env);
}

TempDir::TempDir() : path_(testsupport::MakeScratchFolder("issue-test-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool Image::Load(const std::string& path) {
    return testsupport::ReadPng(path, 4, &width, &height, &rgba);
}

std::vector<uint8_t> Entry(const std::string& name) {
    // The archive is unpacked once, by the tool a magazine maker would use.
    static TempDir unpacked;
    static bool done = RunProgram(JQTOOL_PATH, {"unpack", ISSUE_ARCHIVE, unpacked.path()}).status == 0;
    if (!done) return {};
    std::ifstream f(unpacked.path() + "/" + name, std::ios::binary);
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
        if (words >> name) names.push_back(name);
    }
    return names;
}

const DocPage* Document::Page(int number) const {
    for (const DocPage& p : pages)
        if (p.number == number) return &p;
    return nullptr;
}

bool ParseDocument(const std::vector<uint8_t>& b, Document* doc) {
    int32_t count = 0;
    if (!I32(b, 4, &count) || count < 1 || count > 999 || b.size() < 88) return false;
    doc->title = Name(b, 8, 80);
    doc->pages.clear();
    for (int32_t i = 0; i < count; ++i) {
        DocPage page;
        int32_t record = 0;
        if (!I32(b, 88 + 8 * static_cast<size_t>(i), &page.number) || !I32(b, 92 + 8 * static_cast<size_t>(i), &record) ||
            record < 0)
            return false;
        size_t at = static_cast<size_t>(record) + 4;
        for (int32_t v = 0;; at += 25) {   // pictures up to the end marker
            if (!I32(b, at, &v)) return false;
            if (v == -1) break;
        }
        at += 4;
        for (int32_t v = 0;; at += 33) {   // links up to the end marker
            if (!I32(b, at, &v)) return false;
            if (v == -1) break;
            DocLink link;
            I32(b, at, &link.x1);
            I32(b, at + 4, &link.y1);
            I32(b, at + 8, &link.x2);
            if (!I32(b, at + 12, &link.y2) || !I32(b, at + 16, &link.page) || at + 33 > b.size()) return false;
            // stored rows are 25 above the screen's
            link.y1 += 25;
            link.y2 += 25;
            link.name = Name(b, at + 20, 13);
            page.links.push_back(link);
        }
        doc->pages.push_back(page);
    }
    return true;
}

}  // namespace issue
