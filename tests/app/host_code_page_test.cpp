// SPDX-License-Identifier: GPL-2.0-or-later
// The issue's code page as the host finds it for the text screen: the archive's codepage.txt
// (plain or packed), else data/codepage.txt, else 437; a code page the text screen has no font
// for is 437 as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/host_code_page.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(IssueCodePage, FromTheArchiveElseTheLooseFiles) {
    const Bytes picture = testsupport::SolidPicture(2, 2, 7);
    struct Case {
        const char* what;
        std::vector<testsupport::ArchiveFile> archive;   // none: no archive
        std::string loose;                               // data/CODEPAGE.TXT; empty: none
        int codePage;
    } cases[] = {
        {"a plain entry", {{"n_panel.btm", picture}, {"codepage.txt", Str("852\n")}}, "", 852},
        {"a packed entry, named in capitals, with CR LF", {{"CODEPAGE.TXT", Str("  CP866\r\n"), true}}, "", 866},
        {"a page the text screen lacks", {{"codepage.txt", Str("CP1252\n")}}, "", 437},
        {"an empty entry", {{"codepage.txt", {}}}, "850\n", 437},
        {"the archive first", {{"codepage.txt", Str("850\n")}}, "852\n", 850},
        {"no entry: the loose file", {{"n_panel.btm", picture}}, "852\n", 852},
        {"no archive", {}, "IBM865\n", 865},
        {"nothing at all", {}, "", 437},
        {"a name too long to be one", {{"codepage.txt", Bytes(300, '8')}}, "", 437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchFolder folder("jqhost-");
        if (!c.archive.empty()) testsupport::WriteBytes(folder.Path() / "jq_ruvo.dat", testsupport::BuildArchive(c.archive));
        if (!c.loose.empty()) {
            fs::create_directory(folder.Path() / "DATA");
            testsupport::WriteBytes(folder.Path() / "DATA" / "CodePage.TXT", Str(c.loose));
        }
        DriveConfig drive;
        drive.root = folder.Str();
        EXPECT_EQ(IssueTextCodePage(drive), c.codePage);
    }
}

// An archive under another name is mounted as jq_ruvo.dat; the root's own archive is not the issue's.
TEST(IssueCodePage, AMountedArchive) {
    testsupport::ScratchFolder folder("jqhost-");
    testsupport::WriteBytes(folder.Path() / "june.dat", testsupport::BuildArchive({{"codepage.txt", Str("852\n")}}));
    testsupport::WriteBytes(folder.Path() / "jq_ruvo.dat", testsupport::BuildArchive({{"codepage.txt", Str("866\n")}}));
    DriveConfig drive;
    drive.root = folder.Str();
    drive.mounts = {{"jq_ruvo.dat", (folder.Path() / "june.dat").string()}};
    std::string name;
    ASSERT_TRUE(ReadIssueCodePage(drive, &name));
    EXPECT_EQ(name, "852");
    EXPECT_EQ(IssueTextCodePage(drive), 852);
}

}  // namespace
