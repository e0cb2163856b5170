// SPDX-License-Identifier: GPL-2.0-or-later
// A small library in a real browser: the sample issue and two issue projects made here (jqtool new,
// with an article of their own in Czech and in German), built by jqtool library and checked in
// headless Chromium by library_check.js: the shelf and its covers, the way to each issue and back,
// search across the issues and their languages, the live readers (when the web build is there),
// and the feed against the Atom rules (atom_check.py). Skipped when chromium, node, axe-core or
// Pagefind is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/export_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace exporttest;

// A starter project in `language`, in code page `codepage`, whose article says `text`.
void MakeProject(const fs::path& dir, const std::string& language, const std::string& codepage, const std::string& title,
                 const std::string& text) {
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " new " + Quote(dir.string()), &output), 0) << output;
    std::string manifest = ReadText(dir / "issue.txt");
    manifest.replace(manifest.find("codepage: 437"), 13, "codepage: " + codepage);
    std::ofstream(dir / "issue.txt") << manifest << "language: " << language << "\n";
    // The contents link to the article's anchor "tables".
    std::ofstream(dir / "docs" / "article.txt") << "title: " << title << "\n\n{2}" << title << "{1}\n\n" << text
                                                << "\n\n@anchor tables\nTabulky.\n";
}

TEST(LibraryBrowser, SampleAndTwoLanguages) {
    const std::string chromium = testsupport::FindProgram({"chromium", "chromium-browser"});
    const std::string node = testsupport::FindProgram({"node", "nodejs"});
    if (chromium.empty() || node.empty()) GTEST_SKIP() << "chromium or node is not installed";
    if (!fs::exists(AXE) || !fs::exists(PAGEFIND)) GTEST_SKIP() << "axe-core or Pagefind is not installed (make node)";
    ScratchFolder folder("jqlibrary-browser-");
    const fs::path root = folder.Path();
    MakeProject(root / "cs", "cs", "852", "Vzducholo\u010f",
                "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl, kdy\u017e nad m\u011bstem "
                "let\u011bl Zeppelin.");
    MakeProject(root / "de", "de", "850", "Das Luftschiff",
                "Gr\u00f6\u00dfe und \u00dcbermut: \u00fcber der Stra\u00dfe fliegt ein Zeppelin.");
    std::ofstream(root / "list.txt") << "title: Test shelf\nurl: https://example.org/shelf/\n\n"
                                     << "1 | 1997-10 | " << SAMPLE_ISSUE << " | RUVO\n"
                                     << "2 | 1998-02-14 | cs\n"
                                     << "3 | 1998-06 | de\n";
    const bool live = fs::exists(fs::path(WEB_SITE) / "jqreader.wasm");
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " library " + Quote((root / "list.txt").string()) + " " +
                             Quote((root / "site").string()) + " --audio-seconds 5 --pagefind " + Quote(PAGEFIND) +
                             (live ? " --live " + Quote(WEB_SITE) : ""),
                         &output),
              0)
        << output;
    EXPECT_NE(output.find("library: 3 issues, 3 exported, search in 3 languages"), std::string::npos) << output;

    // A word of two issues in two languages leads to both pages, each under its issue; words are
    // found as written; the sample issue's own word leads to its page.
    int status = RunCommand(Quote(node) + " " + Quote(LIBRARY_CHECK) + " --chromium " + Quote(chromium) + " --site " +
                                Quote((root / "site").string()) + " --axe " + Quote(AXE) + " --issues 3" +
                                " --search " + Quote("zeppelin=2/article-1.html,3/article-1.html") + " --search " +
                                Quote("\u017elu\u0165ou\u010dk\u00fd=2/article-1.html") + " --search " +
                                Quote("Gr\u00f6\u00dfe=3/article-1.html") + " --search harbour=1/music-1.html" +
                                (live ? " --live" : ""),
                            &output);
    std::printf("%s", output.c_str());
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("checked: 0 problems"), std::string::npos) << output;
    if (!live) std::printf("the web build is not there (make web): live readers not checked\n");

    // The feed follows the Atom rules; and the checker does see a broken one.
    EXPECT_EQ(RunCommand("python3 " + Quote(ATOM_CHECK) + " " + Quote((root / "site" / "feed.xml").string()), &output), 0)
        << output;
    std::string feed = ReadText(root / "site" / "feed.xml");
    const size_t id = feed.find("<id>", feed.find("<entry"));
    feed.erase(id, feed.find("</id>", id) + 5 - id);
    std::ofstream(root / "broken.xml") << feed;
    EXPECT_EQ(RunCommand("python3 " + Quote(ATOM_CHECK) + " " + Quote((root / "broken.xml").string()), &output), 1)
        << output;
    EXPECT_NE(output.find("entry 1 has 0 id elements"), std::string::npos) << output;
}

}  // namespace
