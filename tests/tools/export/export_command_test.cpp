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
    std::set<std::string> files, assets;
    for (const auto& entry : fs::recursive_directory_iterator(Site())) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), Site()).string();
        (name.rfind("assets/", 0) == 0 ? assets : files).insert(name);
    }
    // Every text file with its gzip copy beside it.
    std::set<std::string> expected = {"report.txt", "img/mainmenu-1.png", "img/mainmenu-2.png", "img/second-1.png",
                                      "img/second-2.png", "img/second-5.png", "img/help-1.png", "img/cut-1.png",
                                      "audio/tune_xm.ogg", "audio/music1_xm.ogg"};
    for (const char* page : {"index", "mainmenu-1", "mainmenu-2", "second-1", "second-2", "second-5", "help-1", "cut-1"})
        for (const char* ending : {".html", ".html.gz"}) expected.insert(page + std::string(ending));
    EXPECT_EQ(files, expected);
    // The shared files are named by their content: the stylesheet, the script and the icon.
    ASSERT_EQ(assets.size(), 5u);
    std::vector<std::string> named(assets.begin(), assets.end());
    EXPECT_EQ(named[0].substr(0, 12), "assets/icon-");
    EXPECT_EQ(named[1].substr(0, 12), "assets/site-");
    for (const std::string& name : named) {
        std::string page = ReadText(Site() / "mainmenu-1.html");
        if (!name.ends_with(".gz")) {
            EXPECT_NE(page.find("\"" + name + "\""), std::string::npos) << name << " is what the pages use";
        }
    }
    // Only the site's own folders are there: the export writes nothing else into DIR.
    for (const auto& entry : fs::directory_iterator(Site())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(!entry.is_directory() || name == "img" || name == "audio" || name == "assets") << entry.path();
    }
    EXPECT_NE(output_.find("export: 4 documents, 7 pages, 2 modules"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(Site() / "sitemap.xml")) << "no address, no sitemap";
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
    // Link 1 (8, 40, 100, 53): columns 9 to 99, screen rows 66 to 77, as shares of 640 x 480;
    // over the picture for the pointer only, its tab stop in the text.
    EXPECT_NE(page.find("style=\"left:1.4062%;top:13.7500%;width:14.2188%;height:2.5000%;z-index:8\" href=\"second-2.html\" "
                        "title=\"Second, page 2\" tabindex=\"-1\" aria-hidden=\"true\""),
              std::string::npos);
    EXPECT_NE(page.find("href=\"audio/tune_xm.ogg\" data-audio=\"1\" data-tune=\"tune.xm\""), std::string::npos);
    EXPECT_NE(page.find("<audio controls loop preload=\"none\" src=\"audio/tune_xm.ogg\" data-tune=\"tune.xm\">"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"#silence\""), std::string::npos);
    // Missing targets are plain text, never an anchor.
    for (const char* target : {"missing", "gone", "second-3", "music-1", "morvala"})
        EXPECT_EQ(page.find(std::string("href=\"") + target), std::string::npos) << target;
    EXPECT_NE(page.find("<li class=\"missing\">missing.jqa, page 1 (not in this issue)</li>"), std::string::npos);
    // Panel: Help and Menu lead to their documents, over the links; the first page has no
    // previous page, and no way back the site knows.
    EXPECT_NE(page.find("href=\"help-1.html\" title=\"Help\" tabindex=\"-1\""), std::string::npos);
    EXPECT_NE(page.find("href=\"mainmenu-1.html\" title=\"Menu\" tabindex=\"-1\""), std::string::npos);
    EXPECT_NE(page.find("data-prev=\"\" data-next=\"mainmenu-2.html\""), std::string::npos);
    EXPECT_NE(page.find("<span class=\"missing\">Previous</span>"), std::string::npos);
    EXPECT_NE(page.find("<a data-back=\"1\" hidden>Back</a>"), std::string::npos);
    // Every anchor over the picture leaves the tab stops to the text, the bar and the list.
    const size_t from = page.find("<div class=\"screen\">");
    const std::string screen = page.substr(from, page.find("</div>", from) - from);
    size_t over = 0;
    for (size_t at = screen.find("<a "); at != std::string::npos; at = screen.find("<a ", at + 1), over++)
        EXPECT_NE(screen.substr(at, screen.find('>', at) - at).find("tabindex=\"-1\" aria-hidden=\"true\""), std::string::npos)
            << screen.substr(at, 120);
    EXPECT_EQ(over, 7u);
    // The page a link first led from is where Back leads without the script.
    EXPECT_NE(ReadText(Site() / "second-2.html").find("<a href=\"mainmenu-1.html\" data-back=\"1\">Back</a>"),
              std::string::npos);
}

TEST_F(ExportCommand, TextAsHtml) {
    ASSERT_EQ(status_, 0) << output_;
    std::string page = ReadText(Site() / "mainmenu-1.html");
    // Link 1 covers page columns 9 to 99 of the first line: the characters whose middle lies
    // there are an anchor in the text too. Link 2, over the second line, has no target. The
    // second line was the author's: the break stays.
    EXPECT_NE(page.find("<p><a href=\"second-2.html\"><span class=\"f2\">Caf\xC3\xA9 &lt;menu&gt; &amp; m</span></a>"
                        "<span class=\"f2\">ore</span><br>line two!</p>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"description\" content=\"Caf\xC3\xA9 &lt;menu&gt; &amp; more line two!\">"),
              std::string::npos);
    EXPECT_NE(page.find("<meta property=\"og:image\" content=\"img/mainmenu-1.png\">"), std::string::npos);
    EXPECT_NE(page.find("<main id=\"main\">"), std::string::npos);
    std::string index = ReadText(Site() / "index.html");
    for (const char* entry : {"<a href=\"mainmenu-1.html\">Main menu</a>", "<a href=\"second-1.html\">Second</a>",
                              "<a href=\"help-1.html\">Help</a>"})
        EXPECT_NE(index.find(entry), std::string::npos) << entry;
    // Every tune the site holds, the reader's own and the one a page links to.
    EXPECT_NE(index.find("src=\"audio/music1_xm.ogg\""), std::string::npos);
    EXPECT_NE(index.find("src=\"audio/tune_xm.ogg\""), std::string::npos);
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

// The issue's language and words (web.txt) and the site's address: every page speaks Czech, and
// search engines get a sitemap of absolute addresses.
TEST(ExportWeb, LanguageWordsAndAddress) {
    ScratchFolder folder("jqexport-web-");
    const fs::path root = folder.Path();
    WriteFixtureIssue(root / "issue");
    const std::string web = "language: cs\ntitle: \u010casopis\nlive: \u017div\u011b\nbogus: 1\n";
    WriteBytes(root / "issue" / "web.txt", Bytes(web.begin(), web.end()));
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "site").string()) +
                             " --no-search --url https://example.org/cz",
                         &output),
              0)
        << output;
    EXPECT_NE(output.find("jqtool export: web.txt line 4: bogus: unknown key 'bogus'"), std::string::npos) << output;
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(root / "site"))
        if (entry.path().extension() == ".html") pages.push_back(entry.path().filename().string());
    ASSERT_EQ(pages.size(), 8u);
    for (const std::string& name : pages) {
        std::string page = ReadText(root / "site" / name);
        EXPECT_NE(page.find("<html lang=\"cs\">"), std::string::npos) << name;
        EXPECT_NE(page.find(">P\u0159ehled</a>"), std::string::npos) << name << ": Index in Czech";
        EXPECT_NE(page.find(">N\u00e1pov\u011bda</a>"), std::string::npos) << name << ": Help in Czech";
        EXPECT_NE(page.find("<meta property=\"og:site_name\" content=\"\u010casopis\">"), std::string::npos) << name;
        const std::string address = "https://example.org/cz/" + (name == "index.html" ? std::string() : name);
        EXPECT_NE(page.find("<link rel=\"canonical\" href=\"" + address + "\">"), std::string::npos) << name;
    }
    std::string menu = ReadText(root / "site" / "mainmenu-1.html");
    EXPECT_NE(menu.find("<span class=\"missing\">P\u0159edchoz\u00ed</span>"), std::string::npos);
    EXPECT_NE(menu.find("<title>Main menu 1/2 \u2013 \u010casopis</title>"), std::string::npos);
    EXPECT_NE(menu.find("<meta property=\"og:image\" content=\"https://example.org/cz/img/mainmenu-1.png\">"),
              std::string::npos);
    std::string sitemap = ReadText(root / "site" / "sitemap.xml");
    for (const std::string& name : pages) {
        const std::string address = "https://example.org/cz/" + (name == "index.html" ? std::string() : name);
        EXPECT_NE(sitemap.find("<url><loc>" + address + "</loc></url>"), std::string::npos) << name;
    }
    EXPECT_EQ(ReadText(root / "site" / "robots.txt"), "User-agent: *\nAllow: /\nSitemap: https://example.org/cz/sitemap.xml\n");

    std::string bad;
    EXPECT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "x").string()) +
                             " --url ftp://example.org/",
                         &bad),
              1);
    EXPECT_NE(bad.find("jqtool export: --url: 'ftp://example.org/' is no web address"), std::string::npos) << bad;
}

// The icon and the index's cover come from the issue's own cover, as the intro shows it: the
// icon is the masthead's first square, averaged down.
TEST(ExportWeb, IconAndCoverFromTheIssue) {
    ScratchFolder folder("jqexport-icon-");
    const fs::path root = folder.Path();
    WriteFixtureIssue(root / "issue");
    WriteBytes(root / "issue" / INTRO_COVER_PICTURE, BuildPicture(640, 480, 0x001F));
    WriteBytes(root / "issue" / INTRO_COVER_JQ_PICTURE, BuildPicture(300, 100, 0xF800));
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "site").string()) +
                             " --no-search",
                         &output),
              0)
        << output;
    std::string icon;
    for (const auto& entry : fs::directory_iterator(root / "site" / "assets"))
        if (entry.path().filename().string().rfind("icon-", 0) == 0) icon = entry.path().string();
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(icon, &image, &error)) << error;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(PixelAt(image, 0, 0), Rgb(0xF800));
    ASSERT_TRUE(ReadPng((root / "site" / "img" / "cover.png").string(), &image, &error)) << error;
    EXPECT_EQ(PixelAt(image, INTRO_COVER_JQ_PLACE.x, INTRO_COVER_JQ_PLACE.y), Rgb(0xF800));
    EXPECT_EQ(PixelAt(image, 600, 300), Rgb(0x001F));
    std::string index = ReadText(root / "site" / "index.html");
    EXPECT_NE(index.find("<img class=\"cover\" src=\"img/cover.png\""), std::string::npos);
    EXPECT_NE(index.find("<meta property=\"og:image\" content=\"img/cover.png\">"), std::string::npos);
    EXPECT_NE(index.find("<link rel=\"icon\" href=\"assets/icon-"), std::string::npos);
}

// With Pagefind the site gets its search index and every page its search box; a program that
// is not there is an error, not a site without search.
TEST(ExportSearch, PagefindIndexesThePages) {
    ScratchFolder folder("jqexport-search-");
    const fs::path root = folder.Path();
    WriteFixtureIssue(root / "issue");
    std::string output;
    EXPECT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "x").string()) +
                             " --pagefind " + Quote((root / "no-such-program").string()),
                         &output),
              1);
    EXPECT_NE(output.find("jqtool export: --pagefind: cannot run"), std::string::npos) << output;
    if (!fs::exists(PAGEFIND)) GTEST_SKIP() << "Pagefind is not installed (make node)";
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root / "issue").string()) + " " + Quote((root / "site").string()) +
                             " --pagefind " + Quote(PAGEFIND),
                         &output),
              0)
        << output;
    EXPECT_NE(output.find(", searchable ->"), std::string::npos) << output;
    for (const char* file : {"pagefind.js", "pagefind-entry.json", "pagefind.js.gz"})
        EXPECT_TRUE(fs::exists(root / "site" / "pagefind" / file)) << file;
    std::string page = ReadText(root / "site" / "second-2.html");
    EXPECT_NE(page.find("data-search=\"pagefind/\""), std::string::npos);
    EXPECT_NE(page.find("<form class=\"search\" role=\"search\" hidden>"), std::string::npos);
    EXPECT_NE(ReadText(root / "site" / "pagefind" / "pagefind-entry.json").find("\"en\""), std::string::npos);
}

}  // namespace
