// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool export --live: the web build's reader beside the pages, with the issue as its page
// fetches it, and a link to it from every page that brings the reader back there.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/support/export_fixture.h"

namespace {

using namespace exporttest;

// Runs the jqtool program on a scratch folder and checks the site it writes. SetUp lays out a
// sample issue and a fake reader site; Export then writes to "site" under the same root, and the
// tests compare the trees through Files and ReadText. The cases cover an issue of loose files, a
// packed archive, and a reader folder with a file missing, which must fail before anything is
// written.
class ExportLive : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no command runs without its
        // folder.
        ASSERT_TRUE(folder_.Made());
        WriteFixtureIssue(Root() / "issue");
        // A stand-in for the web build's site, with an issue of its own that is not copied.
        fs::create_directories(Root() / "reader" / "issue");
        // Each file holds its own name as content, so a copy can be traced to its source by
        // reading it.
        for (const char* name : {"index.html", "page.js", "jqreader.js", "jqreader.wasm"})
            WriteBytes(Root() / "reader" / name, Bytes(name, name + std::strlen(name)));
        WriteBytes(Root() / "reader" / "issue" / "jq_ruvo.dat", Bytes(10, 1));
    }
    fs::path Root() const { return folder_.Path(); }
    int Export(const fs::path& source, const std::string& reader, std::string* output) {
        return RunCommand(Quote(JQTOOL) + " export " + Quote(source.string()) + " " + Quote((Root() / "site").string()) +
                              " --live " + Quote(reader),
                          output);
    }
    // Paths are relative to dir, so trees under different roots compare directly; the set also
    // fixes the order, which directory iteration leaves open.
    std::set<std::string> Files(const fs::path& dir) {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
        return files;
    }

    ScratchFolder folder_{"jqexport-live-"};
};

TEST_F(ExportLive, LooseFilesGoUnderDataAndEveryPageLinksToTheReader) {
    std::string output;
    ASSERT_EQ(Export(Root() / "issue", (Root() / "reader").string(), &output), 0) << output;
    fs::path live = Root() / "site" / "live";
    std::set<std::string> expected = {"index.html", "page.js", "jqreader.js", "jqreader.wasm", "issue/files.txt"};
    std::string listed;
    for (const std::string& name : Files(Root() / "issue")) {
        expected.insert("issue/data/" + name);
        listed += "data/" + name + "\n";
        EXPECT_EQ(ReadText(live / "issue" / "data" / name), ReadText(Root() / "issue" / name)) << name;
    }
    EXPECT_EQ(Files(live), expected);
    EXPECT_EQ(ReadText(live / "issue" / "files.txt"), listed);   // both in name order
    EXPECT_EQ(ReadText(live / "index.html"), "index.html");

    int pages = 0;
    for (const auto& entry : fs::directory_iterator(Root() / "site")) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".html")) continue;
        ++pages;
        // The reader opens at the page, without its setup screen and intro: "#second.jqa/5" for
        // second-5.html.
        std::string at;
        if (name != "index.html") {
            size_t dash = name.rfind('-');
            at = "&amp;nosetup&amp;nointro#" + name.substr(0, dash) + ".jqa/" + name.substr(dash + 1, name.size() - dash - 6);
        }
        EXPECT_NE(ReadText(entry.path()).find("<a href=\"live/index.html?back=../" + name + at +
                                              "\" class=\"live\">Read it live</a>"),
                  std::string::npos)
            << name;
    }
    EXPECT_EQ(pages, 8) << "index.html and seven pages";
}

TEST_F(ExportLive, AnArchiveBecomesTheReadersArchive) {
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " pack " + Quote((Root() / "issue.dat").string()) + " " +
                             Quote((Root() / "issue").string()) + "/*",
                         &output),
              0)
        << output;
    ASSERT_EQ(Export(Root() / "issue.dat", (Root() / "reader").string(), &output), 0) << output;
    fs::path issue = Root() / "site" / "live" / "issue";
    EXPECT_EQ(Files(issue), (std::set<std::string>{"files.txt", "jq_ruvo.dat"}));
    EXPECT_EQ(ReadText(issue / "files.txt"), "jq_ruvo.dat\n");
    // The reader's own issue has a file of this name too; only the content shows which one
    // arrived.
    EXPECT_EQ(ReadText(issue / "jq_ruvo.dat"), ReadText(Root() / "issue.dat"));
}

// A link among the reader's files is not one of them, wherever it leads: a file outside (a
// secret), another file of the site, a folder.
TEST_F(ExportLive, OnlyTheReadersOwnRegularFilesAreCopied) {
    WriteBytes(Root() / "secret.txt", Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    fs::create_symlink(Root() / "secret.txt", Root() / "reader" / "extra.txt");
    fs::create_symlink(Root() / "reader" / "page.js", Root() / "reader" / "copy.js");
    fs::create_directory_symlink(Root(), Root() / "reader" / "up");
    std::string output;
    ASSERT_EQ(Export(Root() / "issue", (Root() / "reader").string(), &output), 0) << output;
    fs::path live = Root() / "site" / "live";
    for (const char* link : {"extra.txt", "copy.js", "up"}) EXPECT_FALSE(fs::exists(live / link)) << link;
    for (const char* own : {"index.html", "page.js", "jqreader.js", "jqreader.wasm"}) EXPECT_TRUE(fs::exists(live / own)) << own;
}

TEST_F(ExportLive, RefusesAFolderThatIsNoWebBuild) {
    std::string output;
    fs::remove(Root() / "reader" / "jqreader.wasm");
    EXPECT_EQ(Export(Root() / "issue", (Root() / "reader").string(), &output), 1);
    EXPECT_NE(output.find("is not the web build's site (make web): it has no jqreader.wasm"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(Root() / "site")) << "nothing is exported";
}

}  // namespace
