// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool export on the fixture issue, through the built jqtool: the files of the site, the
// pixels of a page image, the anchors, the text and the notes about missing targets.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/support/export_fixture.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

using namespace exporttest;

// A pixel of a 640 x 480 page image, and a colour as the image shows it.
std::vector<uint8_t> PixelAt(const PngImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(size_t(y) * 640 + x) * 4];
    return std::vector<uint8_t>{p[0], p[1], p[2]};
}

std::vector<uint8_t> Rgb(uint16_t v) {
    uint8_t c[3];
    WidenRgb565(v, c);
    return std::vector<uint8_t>{c[0], c[1], c[2]};
}

class ExportCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder("jqexport-command-");
        root_ = new fs::path(folder_->Path());
        WriteFixtureIssue(*root_ / "issue");
        status_ = RunCommand(Quote(JQTOOL) + " export " + Quote((*root_ / "issue").string()) + " " +
                                 Quote((*root_ / "site").string()),
                             &output_);
    }
    static void TearDownTestSuite() {
        delete root_;
        delete folder_;
    }
    static fs::path Site() { return *root_ / "site"; }

    static ScratchFolder* folder_;
    static fs::path* root_;
    static int status_;
    static std::string output_;
};
ScratchFolder* ExportCommand::folder_ = nullptr;
fs::path* ExportCommand::root_ = nullptr;
int ExportCommand::status_ = -1;
std::string ExportCommand::output_;

TEST_F(ExportCommand, WritesTheSiteAndNothingElse) {
    ASSERT_EQ(status_, 0) << output_;
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Site()))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), Site()).string());
    const std::set<std::string> expected = {
        "index.html", "style.css", "site.js", "report.txt",
        "mainmenu-1.html", "mainmenu-2.html", "second-1.html", "second-2.html", "second-5.html", "help-1.html", "cut-1.html",
        "img/mainmenu-1.png", "img/mainmenu-2.png", "img/second-1.png", "img/second-2.png", "img/second-5.png", "img/help-1.png", "img/cut-1.png",
        "audio/tune_xm.ogg", "audio/music1_xm.ogg",
    };
    EXPECT_EQ(files, expected);
    // Only the site's own folders are there: the export writes nothing else into DIR.
    for (const auto& entry : fs::directory_iterator(Site())) {
        EXPECT_TRUE(!entry.is_directory() || entry.path().filename() == "img" || entry.path().filename() == "audio")
            << entry.path();
    }
    EXPECT_NE(output_.find("export: 4 documents, 7 pages, 2 modules"), std::string::npos) << output_;
}

TEST_F(ExportCommand, ReportsEveryMissingTarget) {
    ASSERT_EQ(status_, 0) << output_;
    const char* notes[] = {
        "mainmenu.jqa page 1 link 2: missing.jqa is not in the issue",
        "mainmenu.jqa page 1 link 4: module gone.xm is not in the issue",
        "mainmenu.jqa page 1 link 5: second.jqa has no page 3",
        "panel button Music: music.jqa is not in the issue",
        "panel button Corner: morvala.jqa is not in the issue",
        "the reader's own tune: module music2.xm is not in the issue",
        "second.jqa: the page table has no page 3-4",
        "second.jqa page 1: picture nopic.btm is not in the issue",
        "broken.jqa: not a document (page count 2021161080, but no such page",
        "cut.jqa page 1: the picture or link list runs past the end of the document",
        "cut.jqa page 1: the text has no end code",
    };
    std::string report = ReadText(Site() / "report.txt");
    for (const char* note : notes) {
        EXPECT_NE(output_.find(std::string("jqtool export: ") + note), std::string::npos) << note << "\n" << output_;
        EXPECT_NE(report.find(note), std::string::npos) << note;
    }
}

TEST_F(ExportCommand, AnchorsWhereTheReaderClicks) {
    ASSERT_EQ(status_, 0) << output_;
    std::string page = ReadText(Site() / "mainmenu-1.html");
    // Link 1 (8, 40, 100, 53): columns 9 to 99, screen rows 66 to 77, as shares of 640 x 480.
    EXPECT_NE(page.find("style=\"left:1.4062%;top:13.7500%;width:14.2188%;height:2.5000%\" href=\"second-2.html\""),
              std::string::npos);
    EXPECT_NE(page.find("href=\"audio/tune_xm.ogg\" data-audio=\"audio-tune_xm\""), std::string::npos);
    EXPECT_NE(page.find("<audio id=\"audio-tune_xm\""), std::string::npos);
    EXPECT_NE(page.find("href=\"#silence\""), std::string::npos);
    // Missing targets are plain text, never an anchor.
    for (const char* target : {"missing", "gone", "second-3", "music-1", "morvala"})
        EXPECT_EQ(page.find(std::string("href=\"") + target), std::string::npos) << target;
    EXPECT_NE(page.find("<li class=\"missing\">missing.jqa, page 1 (not in this issue)</li>"), std::string::npos);
    // Panel: Help and Menu lead to their documents; the first page has no previous page.
    EXPECT_NE(page.find("title=\"Help\" aria-label=\"Help\""), std::string::npos);
    EXPECT_NE(page.find("href=\"help-1.html\" title=\"Help\""), std::string::npos);
    EXPECT_NE(page.find("href=\"mainmenu-1.html\" title=\"Menu\""), std::string::npos);
    EXPECT_NE(page.find("data-prev=\"\" data-next=\"mainmenu-2.html\""), std::string::npos);
    EXPECT_NE(page.find("<span class=\"missing\">Previous</span>"), std::string::npos);
}

TEST_F(ExportCommand, TextAsHtml) {
    ASSERT_EQ(status_, 0) << output_;
    std::string page = ReadText(Site() / "mainmenu-1.html");
    // Link 1 covers page columns 9 to 99 of the first line: the characters whose middle lies
    // there are an anchor in the text too. Link 2, over the second line, has no target.
    EXPECT_NE(page.find("<div class=\"text\"><a href=\"second-2.html\"><span class=\"f2\">Caf\xC3\xA9 &lt;menu&gt; "
                        "&amp; m</span></a><span class=\"f2\">ore</span>\n<span class=\"f1\">line two!</span></div>"),
              std::string::npos)
        << page;
    std::string index = ReadText(Site() / "index.html");
    for (const char* entry : {"<a href=\"mainmenu-1.html\">Main menu</a>", "<a href=\"second-1.html\">Second</a>",
                              "<a href=\"help-1.html\">Help</a>"})
        EXPECT_NE(index.find(entry), std::string::npos) << entry;
    EXPECT_NE(index.find("src=\"audio/music1_xm.ogg\""), std::string::npos);
}

TEST_F(ExportCommand, PageImageAsTheReaderShowsIt) {
    ASSERT_EQ(status_, 0) << output_;
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng((Site() / "img" / "mainmenu-1.png").string(), &image, &error)) << error;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    const std::vector<uint8_t> dark = {0x10, 0x10, 0x18};
    EXPECT_EQ(at(8, 65 + 5), Rgb(InkOf(2, 'C')));        // first cell of the text, font 2
    EXPECT_EQ(at(8 + 6, 65 + 17), Rgb(InkOf(2, 'a')));
    EXPECT_EQ(at(8, 65 + 18), Rgb(InkOf(1, 'l')));       // second line, font 1
    EXPECT_EQ(at(300, 65 + 100), Rgb(kPictureInk));      // pic.btm: page row y - 35
    EXPECT_EQ(at(30, 28), Rgb(InkOf(1, 'M')));           // title
    EXPECT_EQ(at(554, 28), Rgb(InkOf(1, '1')));          // counter 1/2
    EXPECT_EQ(at(160, 120), Rgb(kPanelInk));             // the panel, centred
    EXPECT_EQ(at(479, 359), Rgb(kPanelInk));
    EXPECT_EQ(at(159, 300), dark);                       // outside it
    EXPECT_EQ(at(480, 300), dark);
}

// Names come from the issue: a terminal escape in one is shown as \xNN in the notes, on
// standard error and in report.txt, never passed on raw.
TEST(ExportCommandNotes, NamesWithoutTerminalEscapes) {
    ScratchFolder folder("jqexport-notes-");
    fs::path root = folder.Path();
    WriteFixtureIssue(root / "issue");
    WriteBytes(root / "issue" / HELP_DOCUMENT,
               BuildDocument("Help", 1, {{1, Text("Help"), {}, {{8, 40, 50, 53, 1, "\x1b[2J\x9b" "1m.jqa"}}}}));
    std::string output;
    EXPECT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "site").string()),
                         &output),
              0)
        << output;
    const std::string note = "help.jqa page 1 link 1: \\x1B[2J\\x9B1m.jqa is not in the issue";
    EXPECT_NE(output.find("jqtool export: " + note), std::string::npos) << output;
    std::string report = ReadText(root / "site" / "report.txt");
    EXPECT_NE(report.find(note), std::string::npos) << report;
    for (const std::string& text : {output, report}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\x9b'), std::string::npos);
    }
}

// Pages that share one record are drawn once; each page's image still shows its own counter.
TEST(ExportCommandPages, PagesSharingARecordShowTheirOwnCounter) {
    ScratchFolder folder("jqexport-shared-");
    fs::path root = folder.Path();
    WriteFixtureIssue(root / "issue");
    Bytes menu = BuildDocument("Main menu", 3, {{1, Text("Same page"), {{"pic.btm", 300, 135, 0}}, {}}});
    const int32_t record = testsupport::Get32(menu, 92);
    menu.insert(menu.begin() + 96, 16, 0);
    for (int32_t page = 1; page <= 3; page++) {
        testsupport::Set32(&menu, 88 + 8 * (page - 1), page);
        testsupport::Set32(&menu, 92 + 8 * (page - 1), record + 16);
    }
    testsupport::Set32(&menu, static_cast<size_t>(record + 16), testsupport::Get32(menu, record + 16) + 16);
    WriteBytes(root / "issue" / MAIN_MENU, menu);
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "site").string()),
                         &output),
              0)
        << output;
    for (char page : {'1', '2', '3'}) {
        SCOPED_TRACE(page);
        PngImage image;
        std::string error;
        ASSERT_TRUE(ReadPng((root / "site" / "img" / (std::string("mainmenu-") + page + ".png")).string(), &image, &error))
            << error;
        auto at = [&](int x, int y) { return PixelAt(image, x, y); };
        EXPECT_EQ(at(554, 28), Rgb(InkOf(1, page)));     // the counter's first digit
        EXPECT_EQ(at(8, 65 + 5), Rgb(InkOf(1, 'S')));    // the page's text
        EXPECT_EQ(at(300, 65 + 100), Rgb(kPictureInk));  // its picture
    }
}

TEST(ExportCommandErrors, OneLineAndStatusOne) {
    ScratchFolder folder("jqexport-errors-");
    fs::path root = folder.Path();
    fs::create_directories(root / "empty");
    WriteBytes(root / "file", {1, 2, 3});
    WriteFixtureIssue(root / "nomenu");
    fs::remove(root / "nomenu" / "mainmenu.jqa");
    WriteFixtureIssue(root / "badmenu");
    WriteBytes(root / "badmenu" / "mainmenu.jqa", Bytes(60, 1));
    struct Case {
        std::string args, message;
    } cases[] = {
        {Quote((root / "empty").string()) + " " + Quote((root / "out1").string()), "does not hold font1.jqf"},
        {Quote((root / "nomenu").string()) + " " + Quote((root / "out2").string()), "does not hold mainmenu.jqa"},
        {Quote((root / "nomenu").string()) + " " + Quote((root / "file").string()), "is not a folder"},
        {Quote((root / "badmenu").string()) + " " + Quote((root / "out6").string()),
         "mainmenu.jqa is not a document (shorter than a document header (60 bytes))"},
        {Quote((root / "file").string()) + " " + Quote((root / "out3").string()), "is not an archive"},
        {Quote((root / "none").string()) + " " + Quote((root / "out4").string()), "cannot read"},
        {Quote((root / "nomenu").string()) + " " + Quote((root / "out5").string()) + " --codepage nope", "nope"},
        {Quote((root / "nomenu").string()), "needs SOURCE DIR"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunCommand(Quote(JQTOOL) + " export " + c.args, &output), 1) << c.args;
        EXPECT_EQ(output.find("jqtool export: "), 0u) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    }
    // Nothing is left behind where the output folder was made.
    for (const char* out : {"out1", "out2", "out3", "out6"}) {
        EXPECT_TRUE(!fs::exists(root / out) || fs::is_empty(root / out)) << out;
    }
    fs::remove_all(root);
}

// A ProTracker module: what libopenmpt plays but the reader's sound kit, an XM player, refuses.
Bytes ModModule() {
    Bytes mod(20 + 31 * 30, 0);
    mod.push_back(1);     // song length
    mod.push_back(127);
    mod.resize(mod.size() + 128, 0);   // the order list: pattern 0
    for (char c : std::string("M.K.")) mod.push_back(uint8_t(c));
    mod.resize(mod.size() + 64 * 4 * 4, 0);   // one empty pattern
    return mod;
}

// What the issue states and holds decides what the site shows: its code page, the tunes the
// reader's own kit plays, each played to its end, and the documents nothing reaches.
TEST(ExportFacts, CodePageTunesAndUnreachedDocuments) {
    ScratchFolder folder("jqexport-facts-");
    const fs::path root = folder.Path();
    // Help's text: "ě" in code page 852 (byte 0xD8), a line-drawing character in 437.
    const Bytes help = BuildDocument("Help", 1, {{1, Text("Sm\xD8r"), {}, {}}});
    TestXm longTune = ToneThenSilence(49);   // 2 s a pass of its order ...
    longTune.order.clear();
    for (int k = 0; k < 40; k++) longTune.order.insert(longTune.order.end(), {0, 1});   // ... 80 s in all

    struct Case {
        const char* what;
        const char* codepage;   // codepage.txt, or nullptr
        std::vector<std::string> args;
        std::string helpText;   // in help-1.html
        std::vector<std::string> notes, absentNotes;
        double music1Seconds;
        bool music2;            // audio/music2_xm.ogg written
    } cases[] = {
        {"the issue's code page", "852\n", {}, "Sm\xC4\x9Br", {"lonely.jqa: no link or panel button reaches it; not exported",
          "module music2.xm: not an XM module: no \"Extended Module: \" header; nothing is heard in the reader; no audio, "
          "links to it shown as plain text"}, {"cut at"}, 80, false},
        {"no code page named", nullptr, {}, "Sm\xE2\x95\xAAr", {}, {}, 80, false},
        {"--codepage wins", "437\n", {"--codepage", "852"}, "Sm\xC4\x9Br", {}, {}, 80, false},
        {"a limit", "852\n", {"--audio-seconds", "5"}, "Sm\xC4\x9Br", {"module music1.xm: cut at 5 s of 80 s (--audio-seconds)"},
         {}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path issue = root / "issue", site = root / "site";
        fs::remove_all(issue);
        fs::remove_all(site);
        WriteFixtureIssue(issue);
        WriteBytes(issue / HELP_DOCUMENT, help);
        WriteBytes(issue / FIRST_MODULE, WriteXm(longTune));
        WriteBytes(issue / SECOND_MODULE, ModModule());
        WriteBytes(issue / "lonely.jqa", BuildDocument("Lonely", 1, {{1, Text("alone"), {}, {}}}));
        if (c.codepage) WriteBytes(issue / "codepage.txt", Bytes(c.codepage, c.codepage + std::strlen(c.codepage)));
        std::string command = Quote(JQTOOL) + " export " + Quote(issue.string()) + " " + Quote(site.string());
        for (const std::string& a : c.args) command += " " + a;
        std::string output;
        ASSERT_EQ(RunCommand(command, &output), 0) << output;
        EXPECT_NE(ReadText(site / "help-1.html").find(c.helpText), std::string::npos) << ReadText(site / "help-1.html");
        for (const std::string& note : c.notes) EXPECT_NE(output.find(note), std::string::npos) << note << "\n" << output;
        for (const std::string& note : c.absentNotes) EXPECT_EQ(output.find(note), std::string::npos) << output;
        EXPECT_EQ(fs::exists(site / "audio" / "music2_xm.ogg"), c.music2);
        EXPECT_FALSE(fs::exists(site / "lonely-1.html"));
        OggVorbis_File vf;
        ASSERT_EQ(ov_fopen((site / "audio" / "music1_xm.ogg").string().c_str(), &vf), 0);
        EXPECT_NEAR(ov_time_total(&vf, -1), c.music1Seconds, 0.1);
        ov_clear(&vf);
    }
}

}  // namespace
