// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool library through the built jqtool, on archives of the export tests' small issue with a
// cover of their own: what the site holds, the problems it names, what a run makes again and what
// it leaves alone, and that nothing of the site changes when a run fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/export_fixture.h"
#include "tools/pictures/png_io.h"

namespace {

using namespace exporttest;

// A file's identity: a file moved in anew has another inode.
ino_t Inode(const fs::path& path) {
    // A file that cannot be found gives 0. Comparing with the inode of a file known to exist
    // therefore also shows that the file is still there.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class LibraryCommand : public ::testing::Test {
protected:
    void SetUp() override { root_ = folder_.Path(); }

    // The fixture issue as an archive, with a cover of `cover`'s colour (none when 0), the
    // settings of its web.txt, and without its fonts when `fonts` is false.
    fs::path Issue(const std::string& name, uint16_t cover, const std::string& web = "", bool fonts = true) {
        // Issue "a" is built in loose-a and packed as a.dat, the name that the lists use.
        const fs::path loose = root_ / ("loose-" + name), archive = root_ / (name + ".dat");
        // A test may build an issue twice under one name; clearing the folder keeps files of the
        // first out of the second.
        fs::remove_all(loose);
        WriteFixtureIssue(loose);
        // Zero stands for no cover, so a cover of colour 0 cannot be asked for.
        if (cover) WriteBytes(loose / INTRO_COVER_PICTURE, BuildPicture(640, 480, cover));
        if (!web.empty()) WriteBytes(loose / "web.txt", Bytes(web.begin(), web.end()));
        // Packing still succeeds without the font; it is the export that fails later, which is
        // what the failure test needs.
        if (!fonts) fs::remove(loose / FONT_GLYPH_NAMES[0]);
        std::string command = Quote(JQTOOL) + " pack " + Quote(archive.string());
        // The folder is listed in no fixed order, so the order of files in the archive is not
        // fixed either.
        for (const auto& entry : fs::directory_iterator(loose)) command += " " + Quote(entry.path().string());
        std::string output;
        // A failed pack is recorded but does not end the test, and the path is returned all the
        // same.
        EXPECT_EQ(RunCommand(command, &output), 0) << output;
        return archive;
    }

    // Returns the command's result and puts what it said in *output. A caller that passes `extra`
    // replaces --no-search, which is how the search test turns the search on.
    int Library(const std::string& list, std::string* output, const std::string& extra = " --no-search") {
        // The stream is a temporary, closed at the end of this statement, so the list is complete
        // on disk before the tool starts.
        std::ofstream(root_ / "list.txt") << list;
        return RunCommand(Quote(JQTOOL) + " library " + Quote((root_ / "list.txt").string()) + " " +
                              Quote(Site().string()) + " --audio-seconds 1" + extra,
                          output);
    }
    fs::path Site() const { return root_ / "site"; }
    // The files of assets/ (without their gzip copies) whose names start with `stem`.
    std::vector<std::string> Assets(const std::string& stem) const {
        std::vector<std::string> found;
        // The iterator throws when assets/ does not exist, so this is for use after a run that
        // made the site.
        for (const auto& entry : fs::directory_iterator(Site() / "assets")) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 tests only the start of the name.
            if (name.rfind(stem, 0) == 0 && !name.ends_with(".gz")) found.push_back(name);
        }
        // Sorted because a folder is listed in no fixed order.
        std::sort(found.begin(), found.end());
        return found;
    }

    ScratchFolder folder_{"jqlibrary-command-"};
    fs::path root_;
};

TEST_F(LibraryCommand, EveryProblemAtItsLineAndNothingWritten) {
    Issue("good", 0x001F);
    Issue("bare", 0);
    fs::create_directories(root_ / "notaproject");
    std::string output;
    EXPECT_EQ(Library("title: Shelf\n"
                      "1 | 1998 | good.dat\n"
                      "1 | 1999 | good.dat\n"
                      "2 | 1998-02 | missing.dat\n"
                      "3 | 1998-03 | bare.dat\n"
                      "4 | 1998-13 | good.dat\n"
                      "5 | 1998-05 | notaproject\n"
                      "6 | 1998-06 | list.txt\n",
                      &output),
              1);
    const std::string list = (root_ / "list.txt").string();
    // Two of the messages are checked only up to a colon, as the reason that follows is not part
    // of this test.
    for (const std::string& expected : {
             list + ":3: error: issue number 1 is given twice (first on line 2)",
             list + ":4: error: issue 2: cannot read missing.dat: ",
             list + ":5: error: issue 3: bare.dat: it has no cover: n_cov.btm is not in it",
             list + ":6: error: '1998-13' is no date",
             list + ":7: error: issue 5: notaproject is a folder but no issue project (it has no issue.txt)",
             list + ":8: error: issue 6: list.txt: not an archive: ",
             std::string("jqtool library: 6 problems in ") + list + "; nothing written",
         })
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    EXPECT_FALSE(fs::exists(Site()));
    // The new site's working folder must be gone from beside the list as well.
    for (const auto& entry : fs::directory_iterator(root_))
        EXPECT_EQ(entry.path().filename().string().find("library-new"), std::string::npos) << entry.path();
}

// The list is in number order while the dates put issue 2 first, then 3, then 1, so neither list
// order nor number order would pass. Issue 2 takes its title and language from web.txt, issue 3
// its title from the list.
TEST_F(LibraryCommand, TheShelfNewestFirstAndEachIssueInItsFolder) {
    Issue("a", 0x001F);
    Issue("b", 0x07E0, "title: The green one\nlanguage: de\n");
    Issue("c", 0xF800);
    std::string output;
    ASSERT_EQ(Library("title: Shelf\n"
                      "1 | 1998-01 | a.dat\n"
                      "2 | 1999 | b.dat\n"
                      "3 | 1998-06-01 | c.dat | Summer & sun\n",
                      &output),
              0)
        << output;
    EXPECT_NE(output.find("library: 3 issues, 3 exported ->"), std::string::npos) << output;
    const std::string shelf = ReadText(Site() / "index.html");
    const size_t two = shelf.find("href=\"2/index.html\""), three = shelf.find("href=\"3/index.html\""),
                 one = shelf.find("href=\"1/index.html\"");
    // Checking this one is enough: npos is the largest value, so if either of the others were
    // missing, one of the two comparisons below would fail.
    ASSERT_NE(one, std::string::npos);
    EXPECT_LT(two, three);
    EXPECT_LT(three, one);
    // The name is marked with the issue's own language, German, on a shelf whose own words are
    // English.
    EXPECT_NE(shelf.find("<span class=\"name\" lang=\"de\">The green one</span>"), std::string::npos);
    EXPECT_NE(shelf.find(">Summer &amp; sun</span>"), std::string::npos);
    EXPECT_NE(shelf.find("No. 3, 1 June 1998"), std::string::npos);
    EXPECT_NE(shelf.find("<h2 id=\"y1999\">1999</h2>"), std::string::npos);
    EXPECT_EQ(shelf.find("data-search"), std::string::npos) << "--no-search";
    EXPECT_FALSE(fs::exists(Site() / "search" / "bundles.json"));

    // Each issue's pages: in its language, named as the list and its web.txt say, led home, with
    // its number and date; their pictures named by their content, the shared files in assets/.
    const std::string page = ReadText(Site() / "2" / "mainmenu-1.html");
    EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"../index.html\" class=\"home\">Shelf</a>"), std::string::npos);
    EXPECT_NE(page.find("href=\"../assets/site-"), std::string::npos);
    EXPECT_NE(page.find("\u2013 The green one</title>"), std::string::npos);
    // The edition line follows the issue's language: "Nr." here, where the shelf says "No." for
    // issue 3.
    EXPECT_NE(ReadText(Site() / "2" / "index.html").find("<p class=\"edition\">Nr. 2, 1999</p>"), std::string::npos);
    EXPECT_NE(ReadText(Site() / "3" / "mainmenu-1.html").find("Summer &amp; sun"), std::string::npos);
    size_t named = 0;
    for (const auto& entry : fs::directory_iterator(Site() / "1" / "img")) {
        const std::string name = entry.path().filename().string();
        // The name is the 11 characters of the prefix, 12 drawn from the content and 4 for the
        // extension with its dot, 27 in all. The comparison adds 1 or 0 to the count.
        named += name.rfind("mainmenu-1-", 0) == 0 && name.size() == std::string("mainmenu-1-").size() + 12 + 4;
    }
    EXPECT_EQ(named, 1u);

    // Covers: two sizes each, the cover's own colour, reduced from 640 x 480.
    std::vector<std::string> covers = Assets("cover-");
    // Three issues, each with a cover of another colour, times two sizes.
    ASSERT_EQ(covers.size(), 6u);
    // The search starts at issue 2's link, so it finds that issue's cover. Adding 5 skips src="
    // and leaves the path up to the closing quote, which is relative to the site.
    const size_t at = shelf.find("src=\"assets/cover-", two) + 5;
    PngImage cover;
    std::string error;
    ASSERT_TRUE(ReadPng((Site() / shelf.substr(at, shelf.find('"', at) - at)).string(), &cover, &error)) << error;
    // A quarter of 640 x 480 each way.
    EXPECT_EQ(cover.width, 160);
    EXPECT_EQ(cover.height, 120);
    // The pixel in the middle, row 60 and column 80, at four bytes a pixel: byte 1 is green and
    // byte 0 red. The cover colour 0x07E0 has all its green bits set and no others.
    EXPECT_EQ(cover.pixels[(60 * 160 + 80) * 4 + 1], 255) << "green";
    EXPECT_EQ(cover.pixels[(60 * 160 + 80) * 4 + 0], 0);

    const std::string feed = ReadText(Site() / "feed.xml");
    // The feed has the shelf's order, newest first.
    EXPECT_LT(feed.find("The green one (Nr. 2, 1999)"), feed.find("Summer &amp; sun"));
}

// Four runs on one site, told apart by inodes: equal text alone could not show whether a file was
// left in place or written again.
TEST_F(LibraryCommand, MakesAgainOnlyWhatChanged) {
    Issue("a", 0x001F);
    Issue("b", 0x07E0);
    std::string output;
    const std::string two = "title: Shelf\n1 | 1998-01 | a.dat\n2 | 1998-02 | b.dat\n";
    ASSERT_EQ(Library(two, &output), 0) << output;
    const ino_t shelf = Inode(Site() / "index.html"), first = Inode(Site() / "1" / "index.html"),
                second = Inode(Site() / "2" / "index.html");
    // The covers of the first run, two for issue 1 and two for the first form of issue 2; the last
    // step expects all four gone.
    const std::vector<std::string> covers = Assets("cover-");

    ASSERT_EQ(Library(two, &output), 0) << output;
    // The same list and archives again: no issue is exported, and the shelf page is not replaced
    // either.
    EXPECT_NE(output.find("library: 2 issues, 0 exported, nothing changed"), std::string::npos) << output;
    EXPECT_EQ(Inode(Site() / "index.html"), shelf);
    EXPECT_EQ(Inode(Site() / "2" / "index.html"), second);

    // A new issue: only it is exported; the shelf and the feed are made again.
    Issue("c", 0xF800);
    // The first two lines are kept as they were, so issue 3 is the only difference from the run
    // before.
    ASSERT_EQ(Library(two + "3 | 1998-03 | c.dat\n", &output), 0) << output;
    EXPECT_NE(output.find("library: 3 issues, 1 exported ->"), std::string::npos) << output;
    EXPECT_EQ(Inode(Site() / "1" / "index.html"), first);
    EXPECT_EQ(Inode(Site() / "2" / "index.html"), second);
    EXPECT_NE(Inode(Site() / "index.html"), shelf);
    EXPECT_NE(ReadText(Site() / "index.html").find("href=\"3/index.html\""), std::string::npos);
    EXPECT_NE(ReadText(Site() / "feed.xml").find("href=\"3/index.html\""), std::string::npos);

    // An issue changed: its folder is made anew, and its old cover goes; one left out goes.
    Issue("b", 0x07FF);
    // Issue 1 is missing from this list and b.dat was packed again with another cover colour,
    // while issue 3 is as before. That is why one export is expected for two issues.
    ASSERT_EQ(Library("title: Shelf\n2 | 1998-02 | b.dat\n3 | 1998-03 | c.dat\n", &output), 0) << output;
    EXPECT_NE(output.find("library: 2 issues, 1 exported ->"), std::string::npos) << output;
    EXPECT_NE(Inode(Site() / "2" / "index.html"), second);
    EXPECT_FALSE(fs::exists(Site() / "1"));
    std::vector<std::string> now = Assets("cover-");
    // Two sizes for issue 2's new cover and two for issue 3's.
    EXPECT_EQ(now.size(), 4u);
    for (const std::string& gone : covers) EXPECT_EQ(std::count(now.begin(), now.end(), gone), 0) << gone;
}

// The state comes from a folder anyone may write to: a line out of its form drops it, with one line
// saying so, and the library is made anew as it was.
TEST_F(LibraryCommand, AStateOutOfFormIsDroppedWithOneLine) {
    Issue("a", 0x001F);
    const std::string list = "title: Shelf\n1 | 1998-01 | a.dat\n";
    // The state lies in work/ beside the site, not in it, so the loop below has to clear both
    // folders.
    const fs::path state = root_ / "work" / "library-state.txt";
    struct Row {
        const char* what;
        // Takes the whole text of a good state and returns it with one thing wrong.
        std::function<std::string(const std::string&)> mutate;
    };
    const std::vector<Row> rows = {
        {"a kept line before any step", [](const std::string& s) { return s.substr(0, s.find('\n') + 1) + "+\tx\n" + s.substr(s.find('\n') + 1); }},
        {"a step of no kind the library has", [](const std::string& s) { return s + "step\tpicture 1\t0000000000000000\t0000000000000000\t1\t1\n"; }},
        {"a page step out of the site", [](const std::string& s) { return s + "step\tpage ../../victim.txt\t0000000000000000\t0000000000000000\t1\t1\n"; }},
        {"a kept text of two fields", [](const std::string& s) {
             // The match starts at the newline before the step, so adding 1 moves onto the step's
             // line; the next newline ends that line, and `at` is the start of the line after it.
             // The kept line lands directly under its step.
             const size_t at = s.find('\n', s.find("\nstep\tissue 1\t")+ 1) + 1;
             return s.substr(0, at) + "+\tone\ttwo\n" + s.substr(at);
         }},
        {"a kept text with an unknown escape", [](const std::string& s) {
             // Found the same way, under the facts step. The file gets a single backslash followed
             // by q.
             const size_t at = s.find('\n', s.find("\nstep\tfacts 1\t") + 1) + 1;
             return s.substr(0, at) + "+\tbad \\q\n" + s.substr(at);
         }},
        {"a project build's state", [](const std::string& s) { return "jqbuild" + s.substr(s.find('\t')); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts with no site and no state, so the first run writes a good state for the
        // row to spoil.
        fs::remove_all(Site());
        fs::remove_all(root_ / "work");
        std::string output;
        ASSERT_EQ(Library(list, &output), 0) << output;
        const std::string shelf = ReadText(Site() / "index.html");
        const std::string mutated = row.mutate(ReadText(state));
        std::ofstream(state, std::ios::binary) << mutated;
        ASSERT_EQ(Library(list, &output), 0) << output;
        size_t said = 0;
        // Counts the message rather than just finding it, because a state with many lines after
        // the bad one must still give a single line.
        for (size_t at = 0; (at = output.find("the library's state cannot be used", at)) != std::string::npos; at++) said++;
        EXPECT_EQ(said, 1u) << output;
        // Without its state the library cannot tell what is up to date, so the unchanged issue is
        // exported again.
        EXPECT_NE(output.find("library: 1 issue, 1 exported"), std::string::npos) << output;
        // The second build gives the same shelf page as the first, byte for byte.
        EXPECT_EQ(ReadText(Site() / "index.html"), shelf);
        // The third run shows that the second left a good state in place of the spoilt one.
        ASSERT_EQ(Library(list, &output), 0) << output;
        EXPECT_NE(output.find("nothing changed"), std::string::npos) << output;
        EXPECT_EQ(output.find("cannot be used"), std::string::npos) << output;
    }
}

// Covers both cases: a first run that fails with no site there, and a later one that fails over a
// good site.
TEST_F(LibraryCommand, AFailedRunLeavesTheSiteAsItWas) {
    Issue("a", 0x001F);
    // It has a cover and can be read, so the check of the list passes it and the failure comes
    // during the export.
    Issue("nofont", 0x07E0, "", false);
    std::string output;
    // A first run that fails makes no site at all.
    EXPECT_EQ(Library("2 | 1999 | nofont.dat\n", &output), 1);
    EXPECT_FALSE(fs::exists(Site()));
    ASSERT_EQ(Library("1 | 1998 | a.dat\n", &output), 0) << output;
    const ino_t shelf = Inode(Site() / "index.html"), first = Inode(Site() / "1" / "index.html");
    // Issue 1 renamed (made again) and issue 2 that cannot be exported: neither reaches the site.
    EXPECT_EQ(Library("1 | 1998 | a.dat | Renamed\n2 | 1999 | nofont.dat\n", &output), 1);
    EXPECT_NE(output.find("jqtool export: the issue does not hold font1.jqf"), std::string::npos) << output;
    EXPECT_NE(output.find("list.txt:2: error: issue 2: nofont.dat cannot be exported (above)"), std::string::npos) << output;
    // Issue 1 could be exported under its new name, but the run succeeds or fails as a whole, so
    // the old shelf and folder stay.
    EXPECT_EQ(Inode(Site() / "index.html"), shelf);
    EXPECT_EQ(Inode(Site() / "1" / "index.html"), first);
    EXPECT_FALSE(fs::exists(Site() / "2"));
    EXPECT_EQ(ReadText(Site() / "index.html").find("Renamed"), std::string::npos);
    // The name of the working folder is made from the site's: ".site.library-new" beside "site".
    EXPECT_FALSE(fs::exists(root_ / ".site.library-new"));
}

TEST_F(LibraryCommand, LeavesAFolderItDidNotMake) {
    Issue("a", 0x001F);
    fs::create_directories(Site());
    // One file of someone else's is enough to have the whole folder refused, even though nothing
    // in the library has its name.
    std::ofstream(Site() / "mine.txt") << "keep";
    std::string output;
    EXPECT_EQ(Library("1 | 1998 | a.dat\n", &output), 1);
    EXPECT_NE(output.find("holds files that this library did not make"), std::string::npos) << output;
    EXPECT_EQ(ReadText(Site() / "mine.txt"), "keep");
    EXPECT_FALSE(fs::exists(Site() / "1"));
}

// A Pagefind bundle per language, made again only where its issues changed.
TEST_F(LibraryCommand, SearchABundlePerLanguage) {
    // Pagefind is a separate install, so the test is skipped where it is absent.
    if (!fs::exists(PAGEFIND)) GTEST_SKIP() << "Pagefind is not installed (make node)";
    Issue("en", 0x001F);
    Issue("cs", 0x07E0, "language: cs\n");
    std::string output;
    // Passed in place of the default --no-search, so each run in this test makes the search.
    const std::string search = " --pagefind " + Quote(PAGEFIND);
    ASSERT_EQ(Library("1 | 1998 | en.dat\n2 | 1999 | cs.dat\n", &output, search), 0) << output;
    EXPECT_NE(output.find("search in 2 languages"), std::string::npos) << output;
    EXPECT_EQ(ReadText(Site() / "search" / "bundles.json"), "[\"cs/\",\"en/\"]\n");
    const fs::path en = Site() / "search" / "en" / "pagefind-entry.json", cs = Site() / "search" / "cs" / "pagefind-entry.json";
    ASSERT_TRUE(fs::exists(en));
    ASSERT_TRUE(fs::exists(cs));
    EXPECT_NE(ReadText(cs).find("\"cs\""), std::string::npos);
    // The page lies in folder 2, so the path goes up one level to reach the site's search folder.
    EXPECT_NE(ReadText(Site() / "2" / "mainmenu-1.html").find("data-search=\"../search/bundles.json\""), std::string::npos);
    const ino_t before = Inode(en);
    // The one change is a title for issue 2, which touches the Czech bundle and leaves the English
    // one as it was.
    ASSERT_EQ(Library("1 | 1998 | en.dat\n2 | 1999 | cs.dat | Jin\u00e9 jm\u00e9no\n", &output, search), 0) << output;
    EXPECT_EQ(Inode(en), before) << "the English issue did not change";
    // Inode() gives 0 for a missing file, so this says that the Czech bundle exists, not that it
    // was replaced.
    EXPECT_NE(Inode(cs), 0u);
    // The Czech issue gone: its bundle goes too.
    ASSERT_EQ(Library("1 | 1998 | en.dat\n", &output, search), 0) << output;
    EXPECT_FALSE(fs::exists(Site() / "search" / "cs"));
    // The list of bundles has to lose the entry together with the folder, or pages would ask for a
    // bundle that is gone.
    EXPECT_EQ(ReadText(Site() / "search" / "bundles.json"), "[\"en/\"]\n");
}

}  // namespace
