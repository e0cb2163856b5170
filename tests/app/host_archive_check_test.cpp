// SPDX-License-Identifier: GPL-2.0-or-later
// What the host says about an issue's archive when the program could not fetch what it needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/host_archive_check.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace {

using testsupport::ArchiveFile;
using testsupport::ArchiveRecord;
using testsupport::Bytes;

// Builds sound and broken archives in memory, writes each to a scratch folder and compares the
// whole sentence ArchiveProblem returns for it. A sound archive must give an empty string.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ArchiveProblem, NamesTheFirstProblemAsCheckDoes) {
    testsupport::ScratchFolder dir("jq-archive-");
    const Bytes good = testsupport::BuildArchive(std::vector<ArchiveFile>{
        {"mainmenu.jqa", Bytes(300, 7), true}, {"font1.jqf", Bytes(50, 1), false}});
    Bytes cut = good;
    // Takes 10 of the 50 stored bytes of the last file, so one entry of two reaches past the end.
    cut.resize(cut.size() - 10);
    // The first record is sound; the second promises 100 bytes from 8 that are no valid LZO1X
    // data, so the message has to name the second.
    const Bytes garbled = testsupport::BuildArchive(std::vector<ArchiveRecord>{
        {"n_panel.btm", 0, 4, 0, Bytes(4, 0)}, {"font1.jqf", 1, 100, 8, Bytes(8, 0xEE)}});
    const Bytes swollen = testsupport::BuildArchive(std::vector<ArchiveRecord>{{"big.xm", 1, 1 << 30, 4, Bytes(4, 0)}});
    // In the "text" case the letters "Dear" are read as a little-endian count: 0x72616544 is
    // 1918985540.
    struct Case {
        const char* name;
        Bytes bytes;
        std::string said;   // after "jqreader: PATH"; empty: nothing to say
    } cases[] = {
        {"good", good, ""},
        {"empty", {}, " is not an issue archive: it is shorter than the 4-byte entry count"},
        {"three", {1, 0, 0}, " is not an issue archive: it is shorter than the 4-byte entry count"},
        {"text", Text("Dear reader,\nthis is a letter.\n"),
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
        EXPECT_EQ(ArchiveProblem(path), c.said.empty() ? "" : "jqreader: " + path + c.said) << c.name;
    }
    EXPECT_EQ(ArchiveProblem(""), "");
    // A folder exists but cannot be read as a file. Only the start is compared, since the reason
    // after the colon is not fixed here.
    EXPECT_EQ(ArchiveProblem(dir.Str()).rfind("jqreader: " + dir.Str() + " cannot be read: ", 0), 0u);
}

}  // namespace
