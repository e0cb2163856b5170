// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool pack, list, unpack, run as the separate program they are.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/archive_fixture.h"

using namespace restest;

namespace {

// Drives the packer executable through a shell and judges it by exit status, by the text it prints
// and by the files it leaves. Tool quotes the program's path, RunTool adds the redirections, and
// the tests read out.txt and err.txt back with ReadFile. Each run overwrites both files, so a test
// must read them before its next run. Paths are relative, so each test declares its TempFolder
// before it writes anything.
std::string Tool(const std::string& args) {
    return Quote(JQTOOL) + " " + args;
}

// Runs jqtool with its output to out.txt and err.txt in the current folder.
int RunTool(const std::string& args) {
    // The arguments reach the shell as they stand, so a caller quotes a name with special
    // characters itself, as the tab case does with single quotes.
    return Shell(Tool(args) + " >out.txt 2>err.txt");
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(ToolTest, HelpListsCommandsAndEachCommandHasUsage) {
    TempFolder folder;
    ASSERT_EQ(RunTool("--help"), 0);
    std::string out = ReadFile("out.txt");
    for (const char* name : {"pack", "list", "unpack"}) EXPECT_NE(out.find(name), std::string::npos) << name;
    ASSERT_EQ(RunTool("unpack --help"), 0);
    // rfind limited to position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(ReadFile("out.txt").rfind("usage: jqtool unpack ARCHIVE DIR", 0), 0u);
    EXPECT_EQ(RunTool("frobnicate"), 1);
    EXPECT_EQ(Lines(ReadFile("err.txt")), 1);
}

TEST(ToolTest, PackListUnpackRoundTrip) {
    TempFolder folder;
    WriteFile("in/ramp.btm", Pattern(70000));
    std::string noise;
    // A fixed seed and unsigned wraparound give the same 5000 bytes on each run; taking the top
    // byte of the state makes noise that does not shrink, so the list shows it plain.
    for (uint32_t i = 0, s = 9; i < 5000; i++) noise += static_cast<char>((s = s * 1664525u + 1013904223u) >> 24);
    WriteFile("in/Noise.BIN", noise);
    WriteFile("in/empty.txt", "");
    WriteFile("in/twelve12.txt", "exactly twelve characters of name");

    ASSERT_EQ(RunTool("pack a.dat in/ramp.btm in/Noise.BIN in/empty.txt in/twelve12.txt"), 0) << ReadFile("err.txt");
    ASSERT_EQ(RunTool("list a.dat"), 0);
    // The expected size comes from Compress itself, so a change in the compressor does not break
    // the column below.
    const std::string packedSize = std::to_string(Compress(Pattern(70000)).size());
    // Names are padded to 12 columns and each number is right-aligned in 10 after a space. The
    // padding is unsigned arithmetic, so packedSize must not exceed 10 digits.
    EXPECT_EQ(ReadFile("out.txt"), "ramp.btm          70000 " + std::string(10 - packedSize.size(), ' ') + packedSize +
                                       " compressed\n"
                                       "Noise.BIN          5000       5000 plain\n"
                                       "empty.txt             0          0 plain\n"
                                       "twelve12.txt         33         33 plain\n");

    ASSERT_EQ(RunTool("unpack a.dat out"), 0) << ReadFile("err.txt");
    for (const char* name : {"ramp.btm", "Noise.BIN", "empty.txt", "twelve12.txt"})
        EXPECT_EQ(ReadFile(fs::path("out") / name), ReadFile(fs::path("in") / name)) << name;

    ASSERT_EQ(RunTool("pack --store s.dat in/ramp.btm in/empty.txt"), 0);
    ASSERT_EQ(RunTool("list s.dat"), 0);
    EXPECT_EQ(ReadFile("out.txt"), "ramp.btm          70000      70000 plain\nempty.txt             0          0 plain\n");
    // An entry count of 4 bytes, two records of 24 and the pixels unpacked: 4 + 48 + 70000 =
    // 70052.
    EXPECT_EQ(ReadFile("s.dat").size(), 4u + 2 * 24 + 70000);
}

TEST(ToolTest, PackRefusesBadNames) {
    TempFolder folder;
    WriteFile("in/a.txt", "a");
    WriteFile("in/A.TXT", "b");
    WriteFile("in/thirteen.text", "c");
    WriteFile("in/tab\there", "d");
    // In turn: two names equal but for case, a name of 13 characters, a control character, and two
    // paths that end in no file name.
    const char* refused[] = {"in/a.txt in/A.TXT", "in/thirteen.text", "'in/tab\there'", "in/", "in/.."};
    for (const char* args : refused) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunTool(std::string("pack x.dat ") + args), 1);
        EXPECT_EQ(Lines(ReadFile("err.txt")), 1);
        EXPECT_FALSE(fs::exists("x.dat"));
    }
    EXPECT_EQ(RunTool("pack x.dat"), 1);
    EXPECT_EQ(RunTool("pack x.dat in/missing"), 1);
}

// A second pack over the same glob would pack the archive into itself; a folder is no file.
TEST(ToolTest, PackLeavesItsOwnArchiveOutAndRefusesFolders) {
    TempFolder folder;
    WriteFile("issue/a.txt", "a");
    WriteFile("issue/b.txt", "b");
    ASSERT_EQ(RunTool("pack issue/jq_ruvo.dat issue/a.txt issue/b.txt"), 0) << ReadFile("err.txt");
    // Kept before the second pack overwrites the archive, to compare byte for byte.
    const std::string first = ReadFile("issue/jq_ruvo.dat");
    // As a shell expands issue/* the second time: the archive itself among the files.
    ASSERT_EQ(RunTool("pack issue/jq_ruvo.dat issue/a.txt issue/b.txt issue/jq_ruvo.dat"), 0) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("err.txt"), "jqtool pack: issue/jq_ruvo.dat: not packed: it is the archive being written\n");
    EXPECT_EQ(ReadFile("issue/jq_ruvo.dat"), first);
    // Named another way, it is the same file.
    ASSERT_EQ(RunTool("pack issue/jq_ruvo.dat issue/./jq_ruvo.dat issue/a.txt"), 0);
    ASSERT_EQ(RunTool("list issue/jq_ruvo.dat"), 0);
    EXPECT_EQ(ReadFile("out.txt").find("jq_ruvo.dat"), std::string::npos);
    // With the archive as the sole input nothing remains to pack, so this fails where the runs
    // above succeeded.
    EXPECT_EQ(RunTool("pack issue/jq_ruvo.dat issue/jq_ruvo.dat"), 1);
    EXPECT_EQ(Lines(ReadFile("err.txt")), 2);

    WriteFile("issue/sub/c.txt", "c");
    EXPECT_EQ(RunTool("pack x.dat issue/a.txt issue/sub"), 1);
    EXPECT_EQ(ReadFile("err.txt"), "jqtool pack: issue/sub: a folder; pack takes files (the folder's own: issue/sub/*)\n");
    EXPECT_FALSE(fs::exists("x.dat"));
}

TEST(ToolTest, UnpackWritesOnlyPlainNamesAndTheFirstOfEqualNames) {
    TempFolder folder;
    Entry broken = Packed("broken.txt", Pattern(300));
    // One more than the 300 bytes the data unpacks to, which makes the entry damaged.
    broken.size = 301;
    WriteFile("a.dat", BuildArchive({Plain("../evil.txt", "escape"), Plain("sub/x.txt", "nested"),
                                     Plain("ok.txt", "first"), Plain("OK.TXT", "second"), broken,
                                     Packed("fine.btm", Pattern(4000))}));
    fs::create_directory("out");
    EXPECT_EQ(RunTool("unpack a.dat out"), 1);
    // Two names, the entry hidden by an earlier one of its name, one damaged entry.
    EXPECT_EQ(Lines(ReadFile("err.txt")), 4);
    // Entries count from 0 here: ok.txt is the third in the list above, so entry 2.
    EXPECT_NE(ReadFile("err.txt").find("entry 3 'OK.TXT' is hidden by entry 2 'ok.txt' (names ignore case); not written"),
              std::string::npos);
    EXPECT_FALSE(fs::exists("evil.txt"));
    EXPECT_FALSE(fs::exists("out/sub"));
    EXPECT_EQ(ReadFile("out/ok.txt"), "first");
    // Holds on a file system that tells case apart; elsewhere this name would find ok.txt.
    EXPECT_FALSE(fs::exists("out/OK.TXT"));
    EXPECT_FALSE(fs::exists("out/broken.txt"));
    EXPECT_EQ(ReadFile("out/fine.btm"), Pattern(4000));

    ASSERT_EQ(RunTool("list a.dat"), 0);
    EXPECT_EQ(Lines(ReadFile("out.txt")), 6);
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte. It claims five entries and has no records.
    WriteFile("short.dat", std::string("\x05\x00\x00\x00", 4));
    EXPECT_EQ(RunTool("list short.dat"), 1);
    EXPECT_EQ(RunTool("unpack short.dat out"), 1);
}

}  // namespace
