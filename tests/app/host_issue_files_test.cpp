// SPDX-License-Identifier: GPL-2.0-or-later
// The host reads an issue's entries as the reader fetches them, and says what is wrong with an
// archive when the program could not fetch what it needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/host_issue_files.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace {

using restest::BuildArchive;
using restest::Packed;
using restest::Plain;
using restest::WriteFile;
using testsupport::Bytes;

std::string Fetched(const IssueFiles& issue, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!issue.Fetch(name, &bytes)) return "(none)";
    return std::string(bytes.begin(), bytes.end());
}

// The drive of the reader's host when an archive is given by its path.
DriveConfig OnlyArchive(const std::string& path) {
    return DriveConfig{"", {{"jq_ruvo.dat", path}}};
}

// The archive first, then data/; names over 12 characters whatever their case; an entry the
// reader cannot deliver is looked for in data/; a name in data/ is a DOS path, as the reader's
// open takes it (".." within the drive, its first 12 characters).
TEST(IssueFiles, ArchiveFirstThenData) {
    testsupport::ScratchFolder folder("jqhost-");
    const std::string packed = restest::Pattern(5000);
    WriteFile(folder.Path() / "JQ_RUVO.DAT", BuildArchive({Plain("plain.txt", "archived"), Packed("packed.bin", packed),
                                                          Plain("twelve_chars", "twelve"), {"cut.txt", 0, 1000, 0, "short"}}));
    WriteFile(folder.Path() / "up.txt", "up");
    WriteFile(folder.Path() / "Data" / "plain.txt", "loose");
    WriteFile(folder.Path() / "Data" / "LOOSE.TXT", "only loose");
    WriteFile(folder.Path() / "Data" / "cut.txt", "whole");
    IssueFiles issue(DriveConfig{folder.Str(), {}});
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.txt", "archived"}, {"PLAIN.TXT", "archived"},   {"packed.bin", packed},
        {"twelve_charsAND_MORE", "twelve"}, {"loose.txt", "only loose"}, {"cut.txt", "whole"},
        {"nothing.txt", "(none)"}, {"../JQ_RUVO.DAT", "(none)"}, {"../up.txt", "up"}, {"../../up.txt", "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fetched(issue, c.name), c.bytes) << c.name;
        EXPECT_EQ(issue.Has(c.name), c.bytes != "(none)") << c.name;
    }
    // Bytes beyond what the caller takes are none at all, not the loose file of the name.
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(issue.Fetch("plain.txt", &bytes, 7));
    EXPECT_TRUE(issue.Fetch("plain.txt", &bytes, 8));
    EXPECT_FALSE(issue.Fetch("loose.txt", &bytes, 9));
}

// No archive, or one the reader refuses (a count that does not fit the file): data/ alone.
TEST(IssueFiles, WithoutAnArchiveEveryNameComesFromData) {
    for (std::string archive : {std::string(), BuildArchive({Plain("a.txt", "archived")}, 99), std::string("ab")}) {
        testsupport::ScratchFolder folder("jqhost-");
        if (!archive.empty()) WriteFile(folder.Path() / "jq_ruvo.dat", archive);
        WriteFile(folder.Path() / "data" / "a.txt", "loose");
        IssueFiles issue(DriveConfig{folder.Str(), {}});
        EXPECT_EQ(Fetched(issue, "a.txt"), "loose") << archive.size();
    }
}

// Found as the drive finds it: a mount before the root's own, an exact name before another case.
TEST(IssueFiles, TheArchiveTheDriveShows) {
    testsupport::ScratchFolder folder("jqhost-");
    WriteFile(folder.Path() / "june.dat", BuildArchive({Plain("a.txt", "june")}));
    WriteFile(folder.Path() / "jq_ruvo.dat", BuildArchive({Plain("a.txt", "exact")}));
    WriteFile(folder.Path() / "JQ_RUVO.DAT", BuildArchive({Plain("a.txt", "capitals")}));
    EXPECT_EQ(Fetched(IssueFiles(DriveConfig{folder.Str(), {}}), "a.txt"), "exact");
    IssueFiles mounted(DriveConfig{folder.Str(), {{"jq_ruvo.dat", (folder.Path() / "june.dat").string()}}});
    EXPECT_EQ(Fetched(mounted, "a.txt"), "june");
    EXPECT_EQ(mounted.ArchivePath(), (folder.Path() / "june.dat").string());
}

TEST(IssueFiles, NamesTheArchivesFirstProblemAsCheckDoes) {
    testsupport::ScratchFolder dir("jq-archive-");
    const Bytes good = testsupport::BuildArchive(std::vector<testsupport::ArchiveFile>{
        {"mainmenu.jqa", Bytes(300, 7), true}, {"font1.jqf", Bytes(50, 1), false}});
    Bytes cut = good;
    cut.resize(cut.size() - 10);
    const Bytes garbled = testsupport::BuildArchive(std::vector<testsupport::ArchiveRecord>{
        {"n_panel.btm", 0, 4, 0, Bytes(4, 0)}, {"font1.jqf", 1, 100, 8, Bytes(8, 0xEE)}});
    const Bytes swollen =
        testsupport::BuildArchive(std::vector<testsupport::ArchiveRecord>{{"big.xm", 1, 1 << 30, 4, Bytes(4, 0)}});
    const std::string text = "Dear reader,\nthis is a letter.\n";
    struct Case {
        const char* name;
        Bytes bytes;
        std::string said;   // after "jqreader: PATH"; empty: nothing to say
    } cases[] = {
        {"good", good, ""},
        {"empty", {}, " is not an issue archive: it is shorter than the 4-byte entry count"},
        {"three", {1, 0, 0}, " is not an issue archive: it is shorter than the 4-byte entry count"},
        {"text", Bytes(text.begin(), text.end()),
         " is not an issue archive: its entry count 1918985540 does not fit the file"},
        {"none", {0, 0, 0, 0, 1, 2, 3}, " is not an issue archive: its entry count 0 does not fit the file"},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, " is not an issue archive: its entry count -1 does not fit the file"},
        {"cut", cut, " is damaged: the stored bytes of 1 of its 2 entries do not lie inside it"},
        {"garbled", garbled, " is damaged: the LZO1X data of entry 'font1.jqf' does not decompress to its size 100"},
        {"swollen", swollen, " is damaged: entry 'big.xm' has a size of 1073741824 that cannot be delivered"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        testsupport::WriteBytes(path, c.bytes);
        EXPECT_EQ(IssueFiles(OnlyArchive(path)).ArchiveProblem(), c.said.empty() ? "" : "jqreader: " + path + c.said)
            << c.name;
    }
    EXPECT_EQ(IssueFiles(DriveConfig{dir.Str(), {}}).ArchiveProblem(), "");   // no archive
    EXPECT_EQ(IssueFiles(OnlyArchive(dir.Str())).ArchiveProblem().rfind("jqreader: " + dir.Str() + " cannot be read: ", 0),
              0u);
}

}  // namespace
