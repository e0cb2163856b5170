// SPDX-License-Identifier: GPL-2.0-or-later
// The host reads an issue's entries as the reader fetches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/archive_fixture.h"
#include "web/host/issue_files.h"

namespace {

using restest::BuildArchive;
using restest::Packed;
using restest::Plain;
using restest::WriteFile;

std::string Fetched(const IssueFiles& issue, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!issue.Fetch(name, &bytes)) return "(none)";
    return std::string(bytes.begin(), bytes.end());
}

// The archive first, then data/; names over 12 characters whatever their case; an entry the
// reader cannot deliver is looked for in data/.
TEST(IssueFiles, ArchiveFirstThenData) {
    testsupport::ScratchFolder folder("jqhost-");
    const std::string packed = restest::Pattern(5000);
    WriteFile(folder.Path() / "JQ_RUVO.DAT",
              BuildArchive({Plain("plain.txt", "archived"), Packed("packed.bin", packed),
                            Plain("twelve_chars", "twelve"), {"cut.txt", 0, 1000, 0, "short"}}));
    WriteFile(folder.Path() / "Data" / "plain.txt", "loose");
    WriteFile(folder.Path() / "Data" / "LOOSE.TXT", "only loose");
    WriteFile(folder.Path() / "Data" / "cut.txt", "whole");
    IssueFiles issue(folder.Str());
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.txt", "archived"}, {"PLAIN.TXT", "archived"},   {"packed.bin", packed},
        {"twelve_charsAND_MORE", "twelve"}, {"loose.txt", "only loose"}, {"cut.txt", "whole"},
        {"nothing.txt", "(none)"}, {"../JQ_RUVO.DAT", "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fetched(issue, c.name), c.bytes) << c.name;
        EXPECT_EQ(issue.Has(c.name), c.bytes != "(none)") << c.name;
    }
}

// No archive, or one the reader refuses (a count that does not fit the file): data/ alone.
TEST(IssueFiles, WithoutAnArchiveEveryNameComesFromData) {
    for (std::string archive : {std::string(), BuildArchive({Plain("a.txt", "archived")}, 99), std::string("ab")}) {
        testsupport::ScratchFolder folder("jqhost-");
        if (!archive.empty()) WriteFile(folder.Path() / "jq_ruvo.dat", archive);
        WriteFile(folder.Path() / "data" / "a.txt", "loose");
        IssueFiles issue(folder.Str());
        EXPECT_EQ(Fetched(issue, "a.txt"), "loose") << archive.size();
    }
}

}  // namespace
