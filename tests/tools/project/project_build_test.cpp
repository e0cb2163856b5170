// SPDX-License-Identifier: GPL-2.0-or-later
// Issue projects: the starter builds and checks clean, builds redo only what changed, anchors
// follow their text across documents, and every problem of every file is reported at its place
// with nothing written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "format/document.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tools/archive/host_archive.h"
#include "tools/check/issue_source.h"
#include "tools/pictures/png_io.h"
#include "tools/project/build_state.h"
#include "tools/project/project_build.h"
#include "tools/project/starter.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a starter project of its own in a scratch folder. A test edits the sources as
// text, calls Build and then looks at the result, the archive or the work folder.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> notes;
        std::string error;
        // A failed assertion here ends SetUp as a fatal failure, and the test body is then not run
        // on half a project.
        ASSERT_TRUE(WriteStarterProject(Dir(), &notes, &error)) << error;
        // The streamed notes[0] is evaluated only when the expectation fails, so an empty vector
        // is never indexed.
        EXPECT_TRUE(notes.empty()) << notes[0];
        options_.project = Dir();
    }

    std::string Dir() const { return scratch_.File("issue"); }
    std::string Path(const std::string& name) const { return Dir() + "/" + name; }
    std::string Out() const { return Path("jq_ruvo.dat"); }

    // Binary mode keeps the bytes exactly as given, and the stream closes on return, so a
    // following build reads the whole file.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Read(const std::string& name) const { return testsupport::ReadText(Path(name)); }
    // Changes the first occurrence only. The assertion catches a starter text that no longer holds
    // the wanted string; it leaves this helper, not the calling test, with the file untouched.
    void Replace(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = Read(name);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << name << ": " << from;
        Write(name, text.replace(at, from.size(), to));
    }

    // Builds with the fixture's options and prints the errors, so the log of a failed test shows
    // why the build refused. Warnings are left to the tests that look at them.
    BuildResult Build() {
        BuildResult result = BuildProject(options_);
        for (const DocDiagnostic& d : result.diagnostics)
            if (d.severity == DocDiagnostic::ERROR) std::printf("  %s\n", FormatDiagnostic(d).c_str());
        return result;
    }

    // Keeps the order in which the build reported the errors, which some tests compare position by
    // position.
    static std::vector<DocDiagnostic> Errors(const BuildResult& result) {
        std::vector<DocDiagnostic> errors;
        for (const DocDiagnostic& d : result.diagnostics)
            if (d.severity == DocDiagnostic::ERROR) errors.push_back(d);
        return errors;
    }

    // The pages the links of page 1 of a document in OUT lead to.
    std::vector<int32_t> LinkPages(const std::string& document) {
        IssueSource source;
        std::string error;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> pages;
        // A missing archive or document gives an empty list, which differs from the lists the
        // tests expect, so the failure shows in the caller's comparison. The archive is opened
        // anew on each call because builds replace it.
        if (!source.Open(Out(), &error) || source.Fetch(document, &bytes, &error) != IssueSource::FOUND) return pages;
        ByteView view(bytes.data(), bytes.size());
        int32_t record = -1;
        PageRecords records;
        // Without a record for page 1 the records stay empty, and so does the result.
        if (FindPageRecord(view, 1, &record)) ReadPageRecords(view, record, &records);
        for (const LinkRecord& l : records.links) pages.push_back(l.page);
        return pages;
    }

    // Also holds files beside the project folder, such as the link targets that must lie outside
    // what the build owns.
    testsupport::ScratchFolder scratch_{"jqproject-"};
    BuildOptions options_;
};

TEST_F(ProjectTest, TheStarterBuildsCleanAndABuildWithNothingChangedDoesNothing) {
    BuildResult first = Build();
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.written);
    // The sum is 34: five fonts count twice because each gives two entries. Other tests rely on
    // the same total.
    EXPECT_EQ(first.entries, 5 + 2 * 5 + 15 + 2 + 1 + 1);   // documents, fonts, pictures, tunes, closing, code page
    EXPECT_EQ(testsupport::ReadText(Path("work/codepage.txt")), "437\n");
    // No partly written archive may stay beside the finished one.
    EXPECT_FALSE(fs::exists(Out() + ".part"));

    BuildResult again = Build();
    ASSERT_TRUE(again.ok);
    // The two results are separate: written tells of the archive, remade lists the entries that
    // had to be made from their sources.
    EXPECT_FALSE(again.written);
    EXPECT_TRUE(again.remade.empty()) << again.remade[0];

    // A source saved with the same bytes changes nothing; so does a lost archive, rebuilt from
    // what the work folder keeps.
    Write("docs/help.txt", Read("docs/help.txt"));
    fs::remove(Out());
    BuildResult touched = Build();
    ASSERT_TRUE(touched.ok);
    // Here they differ: the archive is written again although no entry was made again.
    EXPECT_TRUE(touched.written);
    EXPECT_TRUE(touched.remade.empty()) << touched.remade[0];
}

TEST_F(ProjectTest, OnlyWhatChangedIsMadeAgain) {
    ASSERT_TRUE(Build().ok);
    Replace("docs/help.txt", "{2}Keys{1}", "{2}The keys{1}");
    BuildResult doc = Build();
    ASSERT_TRUE(doc.ok);
    EXPECT_TRUE(doc.written);
    EXPECT_EQ(doc.remade, std::vector<std::string>{"help.jqa"});

    // A colour leaves the widths as they were: the documents stay; a size does not, for the
    // documents that write in that font (music and the corner page never switch to font 4).
    Replace("issue.txt", "font3: DejaVuSans.ttf --color #6CC4FF", "font3: DejaVuSans.ttf --color #FF8080");
    EXPECT_EQ(Build().remade, std::vector<std::string>{"font3"});
    Replace("issue.txt", "font4: DejaVuSans.ttf --color #F4D58D", "font4: DejaVuSans.ttf --color #F4D58D --size 9");
    std::vector<std::string> remade = Build().remade;
    EXPECT_EQ(std::set<std::string>(remade.begin(), remade.end()),
              (std::set<std::string>{"font4", "article.jqa", "help.jqa", "mainmenu.jqa"}));
    // Font 1 lays out every title.
    Replace("issue.txt", "font1: DejaVuSans.ttf --color #D8DEEC", "font1: DejaVuSans.ttf --color #D8DEEC --size 9");
    remade = Build().remade;
    EXPECT_EQ(std::set<std::string>(remade.begin(), remade.end()),
              (std::set<std::string>{"font1", "article.jqa", "help.jqa", "mainmenu.jqa", "morvala.jqa", "music.jqa"}));

    // A picture no document places remakes no document; one that a document places, that one.
    std::vector<uint8_t> opaque(8 * 8 * 4, 255);
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_spare.png"), 8, 8, opaque.data(), &error)) << error;
    EXPECT_EQ(Build().remade, std::vector<std::string>{"a_spare.btm"});
    std::vector<uint8_t> frame(200 * 100 * 4, 255);
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_frame.png"), 200, 100, frame.data(), &error)) << error;
    EXPECT_EQ(Build().remade, (std::vector<std::string>{"a_frame.btm", "article.jqa"}));
    fs::remove(Path("pictures/a_spare.png"));

    // A source that goes takes its entry and what the work folder made of it with it.
    fs::remove(Path("pictures/a_frame.png"));
    BuildResult missing = Build();
    EXPECT_FALSE(missing.ok);
    ASSERT_FALSE(Errors(missing).empty());
    EXPECT_EQ(FormatDiagnostic(Errors(missing)[0]).rfind(Path("docs/article.txt") + ":7:10: error: cannot read the picture", 0), 0u);
    EXPECT_FALSE(fs::exists(Path("work/pictures/a_frame.btm")));
    Replace("docs/article.txt", "@picture a_frame.btm 220 70\n", "");
    BuildResult gone = Build();
    ASSERT_TRUE(gone.ok);
    EXPECT_EQ(gone.entries, 33);
}

// A link planted where the build writes (the archive, a file or a folder of the work folder)
// is never written through: the build fails there and what the link names stays as it was.
TEST_F(ProjectTest, LinksPlantedWhereTheBuildWritesAreNotFollowed) {
    // The first build creates the archive and the work folder, so that each link below takes the
    // place of something real.
    ASSERT_TRUE(Build().ok);
    // Both targets lie outside the project: a file with known content and an empty folder, so that
    // any write through a link would show.
    const std::string victim = scratch_.File("victim"), elsewhere = scratch_.File("elsewhere");
    testsupport::WriteBytes(victim, {'k', 'e', 'e', 'p'});
    fs::create_directory(elsewhere);
    struct Case {
        const char* what;
        std::string link, target;
    } cases[] = {
        {"the archive", Out(), victim},
        {"a document of the work folder", Path("work/docs/help.jqa"), victim},
        {"a folder of the work folder", Path("work/docs"), elsewhere},
    };
    int change = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the name for the link, whether a file or a whole folder stands there.
        fs::remove_all(c.link);
        fs::create_symlink(c.target, c.link);
        // The counter makes the text new in each round, giving the build a changed document to
        // write. With unchanged sources it could finish without touching the link.
        Replace("docs/help.txt", "{2}Keys{1}", "{2}Keys " + std::to_string(++change) + "{1}");
        BuildResult result = Build();
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(Errors(result).empty());
        // The link must still be a link: the build neither replaces it nor removes it.
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(testsupport::ReadText(victim), "keep");
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Removes the link itself, not its target. With the text restored, the next build must
        // succeed, which also shows that a refused build leaves the project usable for the next
        // case.
        fs::remove(c.link);
        Replace("docs/help.txt", "{2}Keys " + std::to_string(change) + "{1}", "{2}Keys{1}");
        ASSERT_TRUE(Build().ok);
    }
}

// --fast packs the same entries with LZO1X-1: the reader gets the same bytes from either archive.
// Each packing keeps its own packed entries, so going back and forth packs nothing again.
TEST_F(ProjectTest, AFastBuildIsTheSameIssuePackedForSpeed) {
    auto entries = [&]() {
        IssueSource source;
        std::string error;
        std::map<std::string, std::vector<uint8_t>> out;
        EXPECT_TRUE(source.Open(Out(), &error)) << error;
        HostArchive archive;
        EXPECT_EQ(archive.Read(Out(), &error), HostArchive::READ) << error;
        for (int32_t i = 0; i < archive.count; i++) EXPECT_TRUE(archive.Fetch(i, &out[EntryName(archive.directory[i])], &error));
        return out;
    };
    options_.fast = true;
    ASSERT_TRUE(Build().ok);
    const std::string fast = Read("jq_ruvo.dat");
    const auto plain = entries();
    options_.fast = false;
    BuildResult best = Build();
    ASSERT_TRUE(best.ok);
    EXPECT_TRUE(best.written);
    EXPECT_TRUE(best.remade.empty());
    EXPECT_EQ(entries(), plain);
    EXPECT_NE(Read("jq_ruvo.dat"), fast);
    EXPECT_LT(Read("jq_ruvo.dat").size(), fast.size());
    options_.fast = true;
    ASSERT_TRUE(Build().written);
    EXPECT_EQ(Read("jq_ruvo.dat"), fast);
}

// A state that cannot be used makes everything anew, and an output that comes out the same is
// not written again: neither the work folder's files nor the archive.
TEST_F(ProjectTest, ALostStateCostsTheWorkNotTheWrites) {
    ASSERT_TRUE(Build().ok);
    auto seen = [&](const std::string& name) {
        struct stat st = {};
        stat(Path(name).c_str(), &st);
        return std::pair<ino_t, int64_t>(st.st_ino, st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec);
    };
    const char* const files[] = {"jq_ruvo.dat", "work/pictures/n_panel.btm", "work/fonts/font1.jqf", "work/docs/help.jqa",
                                 "work/packed/help.jqa", "work/oskel.txt"};
    std::map<std::string, std::pair<ino_t, int64_t>> before;
    for (const char* file : files) before[file] = seen(file);
    Write("work/state.txt", Read("work/state.txt") + "frobnicate\n");
    BuildResult again = Build();
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.written);
    EXPECT_NE(std::find(again.remade.begin(), again.remade.end(), "help.jqa"), again.remade.end());
    int said = 0;
    for (const DocDiagnostic& d : again.diagnostics) said += d.message.find("the build's state cannot be used") == 0;
    EXPECT_EQ(said, 1);
    for (const char* file : files) EXPECT_EQ(seen(file), before[file]) << file;
}

TEST_F(ProjectTest, LinksToAnAnchorFollowItWhenTheTextReflows) {
    // The starting state: '#tables' leads to page 2, and the link without a target page in a
    // document gives 0.
    ASSERT_TRUE(Build().ok);
    // mainmenu's links: article, article#tables, help, music, silence.
    EXPECT_EQ(LinkPages("mainmenu.jqa"), (std::vector<int32_t>{1, 2, 1, 1, 0}));

    std::string longer;
    for (int k = 0; k < 30; k++) longer += "More text \\\n";
    // The extra lines go in before the page break that precedes the anchor. They overflow the
    // page, so the anchor moves from page 2 to page 3.
    Replace("docs/article.txt", "@page\n@anchor tables", longer + "@page\n@anchor tables");
    BuildResult result = Build();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.remade, std::vector<std::string>{"article.jqa"});   // mainmenu only resolved again
    // Only the second link changes. The new number reaches the archive although mainmenu.jqa is
    // not among the remade entries.
    EXPECT_EQ(LinkPages("mainmenu.jqa"), (std::vector<int32_t>{1, 3, 1, 1, 0}));
}

TEST_F(ProjectTest, EveryErrorOfEveryFileIsReportedAndNothingIsWritten) {
    ASSERT_TRUE(Build().ok);
    // Kept as bytes, so the comparison at the end would notice any change to the archive, not just
    // its absence.
    const std::string before = testsupport::ReadText(Out());

    // One error goes into each of five files, of different kinds: a directive, an escape, a link
    // target, a character and a picture. Stopping at the first would hide the other four.
    Replace("docs/help.txt", "{2}Keys{1}", "@frobnicate");
    Replace("docs/music.txt", "plays on F2.", "plays on F2 \\q.");
    Replace("docs/mainmenu.txt", "(article.jqa#tables)", "(article.jqa#nowhere)");
    Replace("closing.txt", "This issue", "This \xE2\x82\xAC issue");
    Write("pictures/n_broken.png", "not a picture");
    BuildResult result = Build();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.written);
    // Listed in the order the build must report them. The anchor error comes last, after those
    // found within single files. A picture has no line or column, so both are 0, and its empty
    // message matches any text. In closing.txt the euro sign follows the five characters of 'This
    // ', hence column 6.
    struct Expected {
        std::string file;
        int line, column;
        const char* message;
    } expected[] = {
        {Path("pictures/n_broken.png"), 0, 0, ""},
        {Path("docs/help.txt"), 13, 1, "unknown directive '@frobnicate'"},
        {Path("docs/music.txt"), 7, 48, "unknown escape '\\q'"},
        {Path("closing.txt"), 3, 6, "'\xE2\x82\xAC' (U+20AC) is not in code page 437, which the text screen shows"},
        {Path("docs/mainmenu.txt"), 13, 1, "article.jqa has no '@anchor nowhere'"},
    };
    std::vector<DocDiagnostic> errors = Errors(result);
    // A fatal check, because the loop uses the same index for both lists.
    ASSERT_EQ(errors.size(), std::size(expected));
    for (size_t k = 0; k < errors.size(); k++) {
        EXPECT_EQ(errors[k].file, expected[k].file);
        EXPECT_EQ(errors[k].line, expected[k].line) << errors[k].message;
        EXPECT_EQ(errors[k].column, expected[k].column) << errors[k].message;
        EXPECT_NE(errors[k].message.find(expected[k].message), std::string::npos) << errors[k].message;
    }
    EXPECT_EQ(testsupport::ReadText(Out()), before);
    EXPECT_FALSE(fs::exists(Out() + ".part"));
}

// What the checker finds in the archive is put at the source the entry came from.
TEST_F(ProjectTest, ProblemsOfTheArchiveAreReportedAtTheirSources) {
    std::vector<uint8_t> small(320 * 200 * 4, 200);
    for (size_t k = 3; k < small.size(); k += 4) small[k] = 255;
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("pictures/n_panel.png"), 320, 200, small.data(), &error)) << error;
    fs::remove(Path("docs/morvala.txt"));
    BuildResult result = Build();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(Out()));
    std::map<std::string, std::string> problems;
    for (const DocDiagnostic& d : result.diagnostics)
        if (d.severity == DocDiagnostic::ERROR) problems[d.file] += d.message;
    EXPECT_NE(problems[Path("pictures/n_panel.png")].find("n_panel.btm: 320 x 200; the panel must fill"),
              std::string::npos);
    EXPECT_NE(problems[Path("docs/morvala.txt")].find("morvala.jqa: missing"), std::string::npos);
}

// Warnings are said by every build, also when nothing is made again; what the check finds in a
// document is put at the source line of its record.
TEST_F(ProjectTest, WarningsComeWithEveryBuildAndCheckProblemsAtTheirSourceLine) {
    // A multiset ignores the order of the messages but still counts repeats, so a warning said
    // twice by one build would be noticed.
    auto formatted = [](const BuildResult& result, DocDiagnostic::Severity severity) {
        std::multiset<std::string> out;
        for (const DocDiagnostic& d : result.diagnostics)
            if (d.severity == severity) out.insert(FormatDiagnostic(d));
        return out;
    };
    std::vector<uint8_t> opaque(8 * 8 * 4, 255);
    std::string error;
    // An opaque picture that no document names converts without trouble and leads to a warning
    // only.
    ASSERT_TRUE(WritePngRgba(Path("pictures/n_spare.png"), 8, 8, opaque.data(), &error)) << error;
    Write("docs/help.txt", Read("docs/help.txt") + "@page\n");
    BuildResult first = Build();
    ASSERT_TRUE(first.ok);
    const std::multiset<std::string> warnings = formatted(first, DocDiagnostic::WARNING);
    const std::string help = Path("docs/help.txt"), spare = Path("pictures/n_spare.png");
    // Looks for one warning that has both the start and the part; an empty part asks for the start
    // alone.
    auto has = [&](const std::string& start, const std::string& part) {
        for (const std::string& w : warnings)
            if (w.rfind(start, 0) == 0 && w.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(help + ":22: warning: ", "which shows nothing")) << *warnings.begin();
    EXPECT_TRUE(has(spare + ": warning: n_spare.btm", "")) << *warnings.begin();

    BuildResult again = Build();
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.written);
    // The build made nothing again, yet must repeat the same warnings, so they cannot depend on
    // converting a source.
    EXPECT_EQ(formatted(again, DocDiagnostic::WARNING), warnings);
    Replace("docs/music.txt", "plays on F2.", "plays on F2. ");   // help.jqa taken from the work folder
    EXPECT_EQ(formatted(Build(), DocDiagnostic::WARNING), warnings);

    Write("docs/help.txt", Read("docs/help.txt") + "[gone](nothere.jqa)\n");
    BuildResult failed = Build();
    EXPECT_FALSE(failed.ok);
    std::multiset<std::string> errors = formatted(failed, DocDiagnostic::ERROR);
    // Exactly one error: the broken link must not be reported a second time by another stage.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.begin()->rfind(help + ":23: error: help.jqa", 0), 0u) << *errors.begin();
    EXPECT_NE(errors.begin()->find("nothere.jqa"), std::string::npos) << *errors.begin();
}

// A glyph its cell cannot hold whole is worth a warning where a document draws it, not before:
// the starter's fonts cut only the peseta sign, which no page uses.
TEST_F(ProjectTest, CutGlyphsAreWarnedOfWhereTheTextUsesThem) {
    auto warnings = [](const BuildResult& result) {
        std::vector<std::string> out;
        for (const DocDiagnostic& d : result.diagnostics)
            if (d.severity == DocDiagnostic::WARNING) out.push_back(FormatDiagnostic(d));
        return out;
    };
    BuildResult clean = Build();
    ASSERT_TRUE(clean.ok);
    EXPECT_EQ(warnings(clean), std::vector<std::string>{});

    Replace("docs/music.txt", "The second tune{1}](music2.xm) plays on F2.",
            "Wild West{1}](music2.xm) plays on F2, for 100 \xE2\x82\xA7.");
    Replace("issue.txt", "--color #6CC4FF\n", "--color #6CC4FF --size 11\n");
    const std::vector<std::string> expected = {
        Path("docs/music.txt") + ":7: warning: font1: '\xE2\x82\xA7' (U+20A7) is cut at the cell's sides (10 columns); "
                                 "a smaller --size on line 7 of issue.txt keeps it whole [cut-glyph]",
        Path("docs/music.txt") + ":7: warning: font3: 'W' (U+0057) is cut at the cell's sides (10 columns); "
                                 "a smaller --size on line 9 of issue.txt keeps it whole [cut-glyph]",
    };
    BuildResult cut = Build();
    ASSERT_TRUE(cut.ok);
    std::vector<std::string> said = warnings(cut);
    for (const std::string& w : expected)
        EXPECT_NE(std::find(said.begin(), said.end(), w), said.end()) << w << "\n" << testing::PrintToString(said);
    EXPECT_EQ(said.size(), expected.size()) << testing::PrintToString(said);
    // Said again from the work folder; gone with a size that fits.
    EXPECT_EQ(warnings(Build()), said);
    Replace("issue.txt", "--color #6CC4FF --size 11", "--color #6CC4FF");
    Replace("docs/music.txt", "for 100 \xE2\x82\xA7", "for 100 pesetas");
    EXPECT_EQ(warnings(Build()), std::vector<std::string>{});
}

// The manifest's code page is the issue's: codepage.txt, the marks on the fonts and documents, the
// documents' bytes, and the closing text, since the text screen takes 852 as a Czech PC's did.
TEST_F(ProjectTest, TheManifestsCodePageIsTheIssuesAndTheClosingTexts) {
    Replace("issue.txt", "codepage: 437", "codepage: 852");
    Replace("docs/help.txt", "{2}Keys{1}", "{2}Kl\xC3\xA1vesy{1}");   // Klávesy: 'á' is 0xA0 in 852
    Replace("closing.txt", "Thank you", "Voil\xC3\xA0, thank you");     // 'à' is 0x85 in 437, not in 852
    std::vector<DocDiagnostic> refused = Errors(Build());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(refused[0]),
              Path("closing.txt") + ":1:5: error: '\xC3\xA0' (U+00E0) is not in code page 852, which the text screen "
                                    "shows: write 'a' for it, or let 'transliterate: yes' in issue.txt do so");
    Replace("closing.txt", "Voil\xC3\xA0, thank you", "D\xC4\x9Bkujeme, thank you");   // Děkujeme: 'ě' is 0xD8
    BuildResult built = Build();
    ASSERT_TRUE(built.ok);
    for (const DocDiagnostic& d : built.diagnostics) ADD_FAILURE() << FormatDiagnostic(d);
    IssueSource source;
    std::string error;
    ASSERT_TRUE(source.Open(Out(), &error)) << error;
    auto entry = [&](const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(source.Fetch(name, &bytes, &error), IssueSource::FOUND) << name;
        return std::string(bytes.begin(), bytes.end());
    };
    auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_EQ(entry("codepage.txt"), "852\n");
    for (const char* name : {"font1.jqs", "font5.jqs", "help.jqa", "mainmenu.jqa"})
        EXPECT_TRUE(endsWith(entry(name), "codepage 852\n")) << name;
    EXPECT_NE(entry("help.jqa").find("Kl\xA0vesy"), std::string::npos);
    EXPECT_EQ(entry("oskel.txt").rfind("D\xD8kujeme, thank you", 0), 0u);

    // jqtool check holds all of it together: no code-page problem, nothing at all.
    testsupport::RunResult checked = testsupport::RunProgram(JQTOOL_PATH, {"check", Out()}, scratch_.Str(), {}, {});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find("clean"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("code page 852"), std::string::npos) << checked.out;
}

// The web edition's settings in the manifest become the issue's web.txt, which check knows; a
// project that gives none has no such entry.
TEST_F(ProjectTest, TheManifestsWebSettingsAreTheIssuesWebTxt) {
    ASSERT_TRUE(Build().ok);
    IssueSource source;
    std::string error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(source.Open(Out(), &error)) << error;
    EXPECT_EQ(source.Fetch("web.txt", &bytes, &error), IssueSource::MISSING);

    Replace("issue.txt", "codepage: 437\n", "codepage: 437\nlanguage: cs\nweb-title: \u010casopis\nweb-previous: Zp\u00e1tky\n");
    BuildResult built = Build();
    ASSERT_TRUE(built.ok);
    for (const DocDiagnostic& d : built.diagnostics) ADD_FAILURE() << FormatDiagnostic(d);
    ASSERT_TRUE(source.Open(Out(), &error)) << error;
    ASSERT_EQ(source.Fetch("web.txt", &bytes, &error), IssueSource::FOUND) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "language: cs\ntitle: \u010casopis\nprevious: Zp\u00e1tky\n");
    testsupport::RunResult checked = testsupport::RunProgram(JQTOOL_PATH, {"check", Out()}, scratch_.Str(), {}, {});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
    // And its web edition speaks Czech.
    testsupport::RunResult exported = testsupport::RunProgram(
        JQTOOL_PATH, {"export", Out(), scratch_.File("site"), "--no-search", "--audio-seconds", "1"}, scratch_.Str(), {}, {});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string menu = testsupport::ReadText(scratch_.File("site") + "/mainmenu-1.html");
    EXPECT_NE(menu.find("<html lang=\"cs\">"), std::string::npos);
    EXPECT_NE(menu.find(">Zp\u00e1tky</span>"), std::string::npos) << "the word given: Previous";
    EXPECT_NE(menu.find(">N\u00e1pov\u011bda</a>"), std::string::npos) << "the language's own: Help";
}

// A PNG with soft edges needs the colour it will be shown on: the manifest's picture options,
// which png2btm takes.
TEST_F(ProjectTest, SoftEdgesAreBlendedOnTheManifestsBackground) {
    // Three white pixels with alpha 0, 128 and 255: the key, a soft edge and a solid colour. Only
    // the middle one needs a background.
    const uint8_t rgba[] = {255, 255, 255, 0, 255, 255, 255, 128, 255, 255, 255, 255};
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_soft.png"), 3, 1, rgba, &error)) << error;
    std::vector<DocDiagnostic> refused = Errors(Build());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].file, Path("pictures/a_soft.png"));
    EXPECT_NE(refused[0].message.find("1 pixel is partly transparent"), std::string::npos) << refused[0].message;
    // The message must name the manifest key, since that is where the author of an issue sets the
    // option.
    EXPECT_NE(refused[0].message.find("picture-options: --background"), std::string::npos) << refused[0].message;

    Replace("issue.txt", "codepage: 437\n", "codepage: 437\npicture-options: --background #000000\n");
    ASSERT_TRUE(Build().ok);
    IssueSource source;
    std::vector<uint8_t> btm;
    ASSERT_TRUE(source.Open(Out(), &error)) << error;
    ASSERT_EQ(source.Fetch("a_soft.btm", &btm, &error), IssueSource::FOUND) << error;
    ASSERT_EQ(btm.size(), 4u + 3 * 2);
    // The blend gives 128 in each channel: 128 * 31 / 255 = 15.6 rounds to 16, and 128 * 63 / 255
    // = 31.6 rounds to 32.
    const uint16_t half = 16 << 11 | 32 << 5 | 16;   // white at alpha 128 over black
    EXPECT_EQ(btm[4] | btm[5] << 8, 0);               // alpha 0: the key
    EXPECT_EQ(btm[6] | btm[7] << 8, half);
    EXPECT_EQ(btm[8] | btm[9] << 8, 0xFFFF);

    Replace("issue.txt", "picture-options: --background #000000", "picture-options: --background #000000 --sharpen");
    std::vector<DocDiagnostic> wrong = Errors(Build());
    ASSERT_EQ(wrong.size(), 1u);
    // The line was inserted as the third of the manifest. The key and its space take 17
    // characters, '--background ' 13 and '#000000 ' 8, so the unknown option starts at column 39.
    EXPECT_EQ(FormatDiagnostic(wrong[0]), Path("issue.txt") + ":3:39: error: unknown picture option '--sharpen' "
                                                               "(--background #RRGGBB, --dither)");
}

TEST_F(ProjectTest, ManifestProblemsAreReportedAtTheirLineAndColumn) {
    const std::string manifest = Read("issue.txt");
    const struct {
        std::string from, to;
        int line, column;
        const char* message;
    } cases[] = {
        {"codepage: 437", "codepage: klingon", 2, 1, "codepage: code page 'klingon' is not known to iconv"},
        {"codepage: 437", "codepage: 437\ncodepage: 850", 3, 1, "'codepage:' is already on line 2"},
        {"codepage: 437", "colours: many", 2, 1, "unknown key 'colours'"},
        {"font3: DejaVuSans.ttf --color #6CC4FF", "font3: DejaVuSans.ttf --color red", 9, 23, "--color needs a colour"},
        {"font3: DejaVuSans.ttf --color #6CC4FF", "font3: DejaVuSans.ttf --codepage 850", 9, 23,
         "the code page is the manifest's"},
        {"font3: DejaVuSans.ttf --color #6CC4FF", "font3: NoSuchFont.ttf", 9, 8, "no font file 'NoSuchFont.ttf'"},
        {"font3: DejaVuSans.ttf --color #6CC4FF", "font3: DejaVuSans.ttf --color #6CC4FF --gradient #000000 #FFFFFF", 9,
         8, "--color and --gradient exclude each other"},
        {"font5: DejaVuSansMono.ttf --color #9FE0B8", "", 0, 0, "no 'font5:' line"},
        {"fonts: --background #101421", "fonts: --wobbly", 6, 8, "unknown font option '--wobbly'"},
        {"codepage: 437", "codepage: 437\nlanguage: czech", 3, 1, "'language:' 'czech' is no language tag"},
        {"codepage: 437", "codepage: 437\nweb-colour: red", 3, 1, "'web-colour:' is no setting of the web edition"},
        {"codepage: 437", "codepage: 437\nweb-url: ftp://example.org/", 3, 1, "'web-url:' 'ftp://example.org/' is no web address"},
    };
    for (const auto& c : cases) {
        std::string text = manifest;
        text.replace(text.find(c.from), c.from.size(), c.to);
        Write("issue.txt", text);
        BuildResult result = Build();
        EXPECT_FALSE(result.ok) << c.to;
        ASSERT_FALSE(result.diagnostics.empty()) << c.to;
        const DocDiagnostic& d = result.diagnostics[0];
        EXPECT_EQ(d.file, Path("issue.txt"));
        EXPECT_EQ(d.line, c.line) << d.message;
        EXPECT_EQ(d.column, c.column) << d.message;
        EXPECT_NE(d.message.find(c.message), std::string::npos) << d.message;
    }
}

// The state is one file whatever its size (here over 16 MiB, in lines of 1 MiB), and every text
// comes back as it was written, tabs, line ends and backslashes included. Another jqtool's state
// tells what it made but offers nothing to use again.
TEST(BuildStateTest, AStateOfAnySizeIsReadBackWhole) {
    testsupport::ScratchFolder scratch("jqstate-");
    const std::string path = scratch.File("state.txt");
    std::string why;
    BuildState state;
    EXPECT_EQ(state.Load(path, "tool", &why), BuildState::ABSENT);
    std::string text(1 << 20, 'x');
    const std::string awkward = "a\tb\\c\nd\re\x1b";
    text.replace(0, awkward.size(), awkward);
    for (int k = 0; k < 20; k++) state.Made("fonts/f" + std::to_string(k) + ".jqf", k, k + 1).lines = {KeptLine({"warning", "issue.txt", "1", "0", "font-note", text})};
    ASSERT_TRUE(state.Save(path, &why)) << why;
    EXPECT_GT(fs::file_size(path), uintmax_t(16) << 20);

    BuildState read;
    ASSERT_EQ(read.Load(path, "tool", &why), BuildState::READ) << why;
    for (int k = 0; k < 20; k++) {
        BuildState::Step* step = read.Fresh("fonts/f" + std::to_string(k) + ".jqf", k);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->hash, uint64_t(k + 1));
        ASSERT_EQ(step->lines.size(), 1u);
        EXPECT_EQ(KeptFields(step->lines[0]), (std::vector<std::string>{"warning", "issue.txt", "1", "0", "font-note", text}));
    }
    EXPECT_EQ(KeptFields(KeptLine({"", "b", ""})), (std::vector<std::string>{"", "b", ""}));   // empty fields count
    BuildState other;
    EXPECT_EQ(other.Load(path, "another tool", &why), BuildState::FOREIGN);
    EXPECT_EQ(other.Find("fonts/f0.jqf"), nullptr);
    EXPECT_EQ(other.Unkept({"fonts"}).size(), 20u);
}

// The preview's own folder in the work folder is made through no link: one that leads elsewhere
// is left as it is, and nothing where it leads is emptied.
TEST(ProjectCommands, ThePreviewsFolderIsNoLink) {
    testsupport::ScratchFolder scratch("jqproject-");
    ASSERT_EQ(testsupport::RunProgram(JQTOOL_PATH, {"new", "x"}, scratch.Str(), {}, {}).status, 0);
    ASSERT_EQ(testsupport::RunProgram(JQTOOL_PATH, {"build", "x"}, scratch.Str(), {}, {}).status, 0);
    fs::create_directories(scratch.File("victim/site-a"));
    std::ofstream(scratch.File("victim/site-a/keep.txt")) << "keep";
    fs::create_directory_symlink("../../victim", scratch.File("x/work/preview"));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (chdir(scratch.Str().c_str()) != 0) _exit(120);
        execl(JQTOOL_PATH, JQTOOL_PATH, "preview", "x", "--no-window", "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    char line[512];
    bool built = false;
    while (!built && std::fgets(line, sizeof line, output)) built = std::string(line).find("preview: built in") == 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::fclose(output);
    EXPECT_TRUE(built);
    EXPECT_EQ(testsupport::ReadText(scratch.File("victim/site-a/keep.txt")), "keep");
    EXPECT_FALSE(fs::exists(scratch.File("victim/site-b")));
    EXPECT_FALSE(fs::exists(scratch.File("victim/window")));
    EXPECT_TRUE(fs::is_symlink(scratch.File("x/work/preview")));
}

// The promise of `jqtool new`, through the executable: new, build and check, all clean.
TEST(ProjectCommands, NewBuildCheck) {
    testsupport::ScratchFolder scratch("jqproject-");
    // Runs in the scratch folder with relative paths, so the expected messages read 'x/...'
    // wherever that folder is.
    auto run = [&](std::vector<std::string> args) {
        return testsupport::RunProgram(JQTOOL_PATH, args, scratch.Str(), {}, {});
    };
    testsupport::RunResult made = run({"new", "x"});
    ASSERT_EQ(made.status, 0) << made.err;
    testsupport::RunResult built = run({"build", "x"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");   // not a warning
    EXPECT_NE(built.out.find("x/jq_ruvo.dat: 34 entries, checked clean"), std::string::npos) << built.out;
    testsupport::RunResult checked = run({"check", "x/jq_ruvo.dat"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    // The whole output is compared, so an added problem line would fail the test as surely as a
    // wrong count.
    EXPECT_EQ(checked.out, "x/jq_ruvo.dat: clean (5 documents, 6 pages, code page 437)\n");
    EXPECT_EQ(run({"build", "x"}).out, "x/jq_ruvo.dat: up to date (34 entries)\n");
    EXPECT_EQ(run({"new", "x"}).status, 1);   // not over a project
    testsupport::RunResult typo = run({"build", "nosuch"});
    EXPECT_EQ(typo.status, 1);
    EXPECT_EQ(typo.err.rfind("nosuch: error: no such folder\n", 0), 0u) << typo.err;
    // A mistyped name must not leave a new folder behind.
    EXPECT_FALSE(fs::exists(scratch.File("nosuch")));
    // OUT may be a folder to put the archive in.
    fs::create_directories(scratch.File("out"));
    // The same project builds to another place, and the archive keeps its usual name inside the
    // folder given.
    EXPECT_EQ(run({"build", "x", "out"}).status, 0);
    EXPECT_TRUE(fs::exists(scratch.File("out/jq_ruvo.dat")));

    std::ofstream(scratch.File("x/docs/help.txt"), std::ios::app) << "[broken](nowhere.jqa#here)\n";
    testsupport::RunResult failed = run({"build", "x"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("x/docs/help.txt:22:1: error: the link to nowhere.jqa#here: the project has no document"),
              std::string::npos)
        << failed.err;
    // The summary gives the number of errors and says that the archive was not written, after the
    // errors with their places.
    EXPECT_NE(failed.err.find("jqtool build: 1 error; x/jq_ruvo.dat not written"), std::string::npos) << failed.err;
}

}  // namespace
