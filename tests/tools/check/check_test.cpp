// The issue linter: a clean issue passes as a folder and as an archive; each broken issue of
// the table shows exactly its problem's lines, in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <iterator>
#include <sstream>

#include "tests/tools/check/check_fixture.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"

namespace checktest {
namespace {

CheckReport CheckPath(const fs::path& path) {
    IssueSource source;
    std::string error;
    EXPECT_TRUE(source.Open(path.string(), &error)) << error;
    return CheckIssue(source);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class CheckTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder scratch_{"jqcheck-case-"};
    fs::path folder_ = scratch_.Path();
};

TEST_F(CheckTest, CleanIssueAsFolderAndAsArchive) {
    Issue issue;
    WriteFolder(folder_ / "data", issue.All());
    CheckReport loose = CheckPath(folder_ / "data");
    EXPECT_EQ(Joined(loose.problems), "");
    EXPECT_EQ(loose.documents, 5);   // the four the reader names, and extra.jqa through a link
    EXPECT_EQ(loose.pages, 7);

    WriteBytes(folder_ / "issue.dat", BuildArchive(issue.All()));
    CheckReport packed = CheckPath(folder_ / "issue.dat");
    EXPECT_EQ(Joined(packed.problems), "");
    EXPECT_EQ(packed.documents, 5);
    EXPECT_EQ(packed.pages, 7);
}

// Loose files are found whatever the case of their names, as the reader finds them in "data\".
TEST_F(CheckTest, LooseNamesMatchInAnyCase) {
    std::map<std::string, Bytes> upper;
    for (auto& [name, bytes] : Issue().All()) {
        std::string shouted = name;
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper[shouted] = bytes;
    }
    WriteFolder(folder_ / "data", upper);
    EXPECT_EQ(Joined(CheckPath(folder_ / "data").problems), "");
}

struct Case {
    const char* what;
    std::function<void(Issue&)> change;
    std::vector<std::string> lines;
};

DocSrc& Doc(Issue& issue, const char* name) {
    return issue.docs.at(name);
}

// A document the case finishes by hand: built, then changed byte by byte.
void Raw(Issue& issue, const char* name, const std::function<void(Bytes&)>& edit) {
    Bytes doc = BuildDocument(issue.docs.at(name));
    edit(doc);
    issue.docs.erase(name);
    issue.files[name] = doc;
}

std::string Repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// morvala.jqa as built: 88 header bytes, one table entry (1, 96), the page record at 96 (text
// offset, end of pictures, end of links) and its text "{1}door" at 108: 114 bytes.
const std::vector<Case> kCases = {
    // The reader's own names.
    {"root document missing", [](Issue& i) { i.docs.erase("morvala.jqa"); },
     {"morvala.jqa: missing; the top-left corner of the panel opens it"}},
    {"font file missing", [](Issue& i) { i.files.erase("font3.jqs"); },
     {"font3.jqs: missing; the reader loads all five fonts at start"}},
    {"panel picture missing", [](Issue& i) { i.files.erase("n_back.btm"); },
     {"n_back.btm: missing; the Back button shows it"}},
    {"panel of the wrong size", [](Issue& i) { i.files["n_panel.btm"] = Picture(320, 200); },
     {"n_panel.btm: 320 x 200; the panel must fill the 640 x 480 screen"}},
    {"button past the screen", [](Issue& i) { i.files["n_exit.btm"] = Picture(50, 10); },
     {"n_exit.btm: 50 x 10 at (600, 19) reaches past the 640 x 480 screen; x + width = 650 > 640"}},
    {"empty pointer", [](Issue& i) { i.files["n_strz_l.btm"] = Picture(0, 0); },
     {"n_strz_l.btm: 0 x 0 shows nothing; the reader uses it as the pointer of the left half"}},
    {"intro overlay past the screen", [](Issue& i) { i.files["n_cov_6.btm"] = Picture(60, 50); },
     {"n_cov_6.btm: 60 x 50 at (585, 438) reaches past the 640 x 480 screen; x + width = 645 > 640; y + height = 488 "
      "> 480"}},
    {"closing text without its zero byte", [](Issue& i) { i.files["oskel.txt"].pop_back(); },
     {"oskel.txt: does not end with a zero byte (6 bytes, none of them 0)"}},
    {"closing text with bytes after its zero byte",
     [](Issue& i) {
         i.files["oskel.txt"].push_back('x');
         i.files["oskel.txt"].push_back('y');
     },
     {"oskel.txt: 2 bytes after the zero byte at offset 6 are never printed"}},
    {"module without the XM header", [](Issue& i) { i.files["music2.xm"] = Bytes{'M', 'Z', 0, 0}; },
     {"music2.xm: not an XM module: no \"Extended Module: \" header; nothing is heard"}},
    {"module cut short", [](Issue& i) { i.files["music1.xm"].resize(100); },
     {"music1.xm: the sound kit's XM loader refuses it (damaged or cut short); nothing is heard"}},
    {"font with a partial cell", [](Issue& i) { i.files["font2.jqf"].resize(256 * 260 + 100); },
     {"font2.jqf: 66660 bytes is not a whole number of 260-byte cells; the last 100 bytes are never drawn"}},

    // Pictures on pages.
    {"picture shorter than its header", [](Issue& i) { i.files["a_pic.btm"].resize(100); },
     {"a_pic.btm: 100 bytes, but its header (10 x 10) needs 204"}},
    {"picture without a header", [](Issue& i) { i.files["a_pic.btm"].resize(2); },
     {"a_pic.btm: 2 bytes, shorter than a picture's 4-byte header"}},
    {"picture over the right and top edges",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0] = {"a_pic.btm", 635, 30, 1}; },
     {"mainmenu.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at x 635, y 30 lies off the page; x + width = 645 > 640; "
      "y = 30 < 35 (page row 0)"}},
    {"picture over the left and bottom edges",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0] = {"a_pic.btm", -1, 350, 0}; },
     {"mainmenu.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at x -1, y 350 lies off the page; x = -1 < 0; y - 35 + "
      "height = 325 > 320"}},
    {"picture missing", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0].name = "nothere.btm"; },
     {"mainmenu.jqa page 1 picture 1 (nothere.btm): missing"}},

    // Links.
    {"music link to a missing module", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[2].name = "gone.xm"; },
     {"mainmenu.jqa page 1 link 3: music module gone.xm is missing"}},
    {"silence with a capital", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[3].name = "Silence"; },
     {"mainmenu.jqa page 1 link 4: music \"Silence\" is not \"silence\": only the word in lower case stops the "
      "music, and no module has this name"}},
    {"link to a missing document", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[0].name = "nohelp.jqa"; },
     {"mainmenu.jqa page 1 link 1: document nohelp.jqa is missing"}},
    {"link past the last page", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[1].page = 3; },
     {"mainmenu.jqa page 1 link 2: extra.jqa has no page 3 (it has 2 pages)"}},
    {"link to a negative page", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[1].page = -2; },
     {"mainmenu.jqa page 1 link 2: page -2 is not a page (0 marks music, documents start at page 1)"}},
    {"link that holds no point",
     [](Issue& i) {
         Lnk& link = Doc(i, "mainmenu.jqa").pages[0].links[0];
         link.x1 = 100;
         link.x2 = 101;
     },
     {"mainmenu.jqa page 1 link 1: the rectangle (100, 40)-(101, 53) holds no point (its bounds are exclusive); it "
      "can never be clicked"}},
    {"link below the screen",
     [](Issue& i) {
         Lnk& link = Doc(i, "mainmenu.jqa").pages[0].links[0];
         link.y1 = 455;
         link.y2 = 470;
     },
     {"mainmenu.jqa page 1 link 1: the rectangle (7, 455)-(60, 470) lies off the screen (screen rows 480 to 495); it "
      "can never be clicked"}},
    {"link name without its NUL",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[0].name = "helphelphelp.jqa"; },
     {"mainmenu.jqa page 1 link 1: the name has no NUL in its 13 bytes; the reader takes its first 12 characters "
      "\"helphelphelp\"",
      "mainmenu.jqa page 1 link 1: document helphelphelp is missing"}},
    {"more than 40 links",
     [](Issue& i) {
         for (int k = 0; k < 41; k++) Doc(i, "morvala.jqa").pages[0].links.push_back({7, 40, 60, 53, 0, "music1.xm"});
     },
     {"morvala.jqa page 1: 41 links; the link table holds 40, so links 41 on are never used"}},

    // Headers and page tables.
    {"document shorter than its header",
     [](Issue& i) {
         i.docs.erase("mainmenu.jqa");
         i.files["mainmenu.jqa"] = Bytes(50, 0);
     },
     {"mainmenu.jqa: 50 bytes, shorter than a document's 88-byte header"}},
    {"page count 0", [](Issue& i) { Doc(i, "morvala.jqa").count = 0; },
     {"morvala.jqa: page count 0 is outside 1 to 999"}},
    {"page table entry outside the pages", [](Issue& i) { Doc(i, "morvala.jqa").pages[0].number = 7; },
     {"morvala.jqa: page table entry 1 holds page 7, outside 1 to 1", "morvala.jqa: page 1 is missing from the page table"}},
    {"page table holding one page three times",
     [](Issue& i) {
         DocSrc& extra = Doc(i, "extra.jqa");
         extra.pages.push_back({Text("{1}three"), {}, {}});
         for (PageSrc& page : extra.pages) page.number = 1;
     },
     {"mainmenu.jqa page 1 link 2: extra.jqa page 2 is not in its page table",
      "extra.jqa: page 1 is in the page table twice (entries 1 and 2); the reader shows the first",
      "extra.jqa: page 1 is in the page table twice (entries 1 and 3); the reader shows the first",
      "extra.jqa: pages 2 to 3 are missing from the page table"}},
    {"page record outside the document", [](Issue& i) { Raw(i, "morvala.jqa", [](Bytes& d) { Set32(&d, 92, 99999); }); },
     {"morvala.jqa page 1: page record at offset 99999 lies outside the document (114 bytes)"}},
    {"text outside the document", [](Issue& i) { Raw(i, "morvala.jqa", [](Bytes& d) { Set32(&d, 96, 5000); }); },
     {"morvala.jqa page 1: text offset 5000 lies outside the document (114 bytes)"}},
    {"text whose end code only code 9 skips",
     [](Issue& i) { Doc(i, "morvala.jqa").pages[0].text = Bytes{2, 'd', 9, 255, 255, 255, 255}; },
     {"morvala.jqa page 1: the text at offset 108 has no end code (255) before the end of the document"}},
    {"picture list without its end",
     [](Issue& i) {
         Doc(i, "morvala.jqa").pages[0].pictures.push_back({"a_pic.btm", 100, 35, 0});
         // The text moves into the title field behind its NUL ("Door" at 8 to 11, NUL at 12).
         Raw(i, "morvala.jqa", [](Bytes& d) {
             Set32(&d, 96, 13);
             d[13] = 'x';
             d[14] = 255;
             d.resize(96 + 4 + 25);
         });
     },
     {"morvala.jqa page 1: the picture list has no end marker (-1) before the end of the document; the page's links "
      "are never read"}},
    {"link list without its end",
     [](Issue& i) {
         Doc(i, "morvala.jqa").pages[0].links.push_back({7, 40, 60, 53, 0, "music1.xm"});
         Raw(i, "morvala.jqa", [](Bytes& d) {
             Set32(&d, 96, 13);
             d[13] = 'x';
             d[14] = 255;
             d.resize(96 + 4 + 4 + 33);
         });
     },
     {"morvala.jqa page 1: the link list has no end marker (-1) before the end of the document"}},

    // Text on the page and in the fonts.
    {"character past the right edge",
     [](Issue& i) { Doc(i, "morvala.jqa").pages[0].text = Text("{1}" + Repeat('a', 110)); },
     {"morvala.jqa page 1 line 1: character 'a' (code 97) at column 632 passes the right edge (632 + 10 > 640) in "
      "font 1"}},
    {"characters below the last line",
     [](Issue& i) {
         std::string text = "{1}";
         for (int line = 1; line <= 24; line++) text += "a\n";
         Doc(i, "morvala.jqa").pages[0].text = Text(text + "z");
     },
     {"morvala.jqa page 1 line 25: characters below the page's 24 lines (this line takes rows 317 to 329 of 320)"}},
    {"character beyond the font's cells",
     [](Issue& i) {
         i.files["font4.jqf"] = Glyphs(96);
         Doc(i, "extra.jqa").pages[1].text = Text("{4}two\xC8");
     },
     {"extra.jqa page 2 line 1: character code 200, cell 168, is not in font 4: font4.jqf holds 96 cells"}},
    {"character beyond the font's widths",
     [](Issue& i) {
         i.files["font5.jqs"] = Bytes(50, 6);
         Doc(i, "music.jqa").pages[0].text = Text("{5}t{1}unes");
     },
     {"music.jqa page 1 line 1: character 't' (code 116), cell 84, is not in font 5: font5.jqs holds 50 widths"}},
    {"character in a font carried over from another page",
     [](Issue& i) {
         i.files["font4.jqf"] = Glyphs(96);
         Doc(i, "morvala.jqa").pages[0].text = Text("door\xC8");
     },
     {"morvala.jqa page 1 line 1: character code 200, cell 168, is not in font 4: font4.jqf holds 96 cells (the page "
      "selects no font before it; font 4 is current after extra.jqa page 2)"}},
    {"title too wide", [](Issue& i) { Doc(i, "extra.jqa").title = Repeat('x', 70); },
     {"extra.jqa: title \"" + Repeat('x', 70) +
      "\" is too wide for the 410-pixel title picture in font 1: 'x' (code 120) at column 402 ends at 412"}},
    {"title without its NUL", [](Issue& i) { Doc(i, "extra.jqa").title = Repeat('y', 80); },
     {"extra.jqa: the title has no NUL in its 80 bytes; the reader cuts it to 79 characters",
      "extra.jqa: title \"" + Repeat('y', 79) +
          "\" is too wide for the 410-pixel title picture in font 1: 'y' (code 121) at column 402 ends at 412"}},
    {"page counter too wide", [](Issue& i) { i.files["font1.jqs"]['2' - 32] = 40; },
     {"mainmenu.jqa: page counter \"2/2\" is too wide for the 50-pixel counter picture in font 1: '2' (code 50) at "
      "column 46 ends at 56",
      "extra.jqa: page counter \"2/2\" is too wide for the 50-pixel counter picture in font 1: '2' (code 50) at "
      "column 46 ends at 56"}},
};

TEST_F(CheckTest, EachBrokenIssueShowsItsLines) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Issue issue;
        c.change(issue);
        fs::path data = folder_ / "data";
        fs::remove_all(data);
        WriteFolder(data, issue.All());
        EXPECT_EQ(Joined(CheckPath(data).problems), Joined(c.lines));
    }
}

size_t EntryNumber(const std::map<std::string, Bytes>& all, const std::string& name) {
    return static_cast<size_t>(std::distance(all.begin(), all.find(name))) + 1;
}

TEST_F(CheckTest, ArchiveEntriesThatCannotBeFetched) {
    auto all = Issue().All();
    // A second entry of a name is never reached.
    Bytes help = all.at("help.jqa");
    WriteBytes(folder_ / "twice.dat", BuildArchive(all, {{"HELP.JQA", 0, static_cast<int32_t>(help.size()), help}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "twice.dat").problems),
              "HELP.JQA: archive entries " + std::to_string(EntryNumber(all, "help.jqa")) + " and " +
                  std::to_string(all.size() + 1) + " have the same name; only the first can be fetched\n");

    // A compressed entry that does not decompress to its size.
    auto noPicture = all;
    noPicture.erase("a_pic.btm");
    WriteBytes(folder_ / "lzo.dat", BuildArchive(noPicture, {{"a_pic.btm", 1, 204, {0x11, 0, 0}}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "lzo.dat").problems),
              "a_pic.btm: cannot be fetched: its LZO1X data does not decompress to its size 204; the reader ends with "
              "status 1 unless data\\ holds it\n");

    // An entry whose bytes run past the end of the file.
    auto noText = all;
    noText.erase("oskel.txt");
    WriteBytes(folder_ / "short.dat", BuildArchive(noText, {{"oskel.txt", 0, 1000, Bytes(7, 0)}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "short.dat").problems),
              "oskel.txt: cannot be fetched: its stored bytes do not lie inside the archive; the reader ends with "
              "status 1 unless data\\ holds it\n");
}

// What a page may hold past what the reader uses or a page can show is told once, and the
// linter does the work of a record once, whatever pages share it.
TEST_F(CheckTest, BoundsOfAPageAndSharedRecords) {
    fs::path data = folder_ / "data";
    {
        SCOPED_TRACE("257 pictures");
        Issue issue;
        Doc(issue, "extra.jqa").pages[0].pictures.assign(257, {"a_pic.btm", 100, 35, 1});
        WriteFolder(data, issue.All());
        EXPECT_EQ(Joined(CheckPath(data).problems),
                  "extra.jqa page 1: 257 pictures; the reader draws the first 256, so pictures 257 on are never shown\n");
    }
    {
        SCOPED_TRACE("two pages of one record, and a text longer than a page can show");
        Issue issue;
        Doc(issue, "extra.jqa").pages[0].pictures = {{"a_pic.btm", 635, 40, 1}};
        Doc(issue, "extra.jqa").pages[1].text = Bytes(70000, 5);
        Doc(issue, "extra.jqa").pages[1].text.push_back(255);
        Bytes doc = BuildDocument(issue.docs.at("extra.jqa"));
        const int32_t first = testsupport::Get32(doc, 92), second = testsupport::Get32(doc, 100);
        const int32_t text = testsupport::Get32(doc, static_cast<size_t>(second));
        issue.docs.erase("extra.jqa");
        // Page 3 of 3 shares page 1's record, pages 1 and 2 are as built.
        Set32(&doc, DOC_PAGE_COUNT_AT, 3);
        doc.insert(doc.begin() + 104, 8, 0);
        for (size_t at : {92, 100}) Set32(&doc, at, testsupport::Get32(doc, at) + 8);
        Set32(&doc, 104, 3);
        Set32(&doc, 108, first + 8);
        for (int32_t record : {first + 8, second + 8}) Set32(&doc, record, testsupport::Get32(doc, record) + 8);
        issue.files["extra.jqa"] = doc;
        WriteFolder(data, issue.All());
        EXPECT_EQ(Joined(CheckPath(data).problems),
                  "extra.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at x 635, y 40 lies off the page; x + width = 645 > 640\n"
                  "extra.jqa page 2: the text at offset " + std::to_string(text + 8) +
                      " runs past 65536 bytes, more than a page can show; the rest is not checked\n");
    }
    {
        SCOPED_TRACE("more problems than a report lists");
        Issue issue;
        DocSrc& extra = Doc(issue, "extra.jqa");
        extra.pages.assign(300, {});
        for (int p = 0; p < 300; p++) {
            extra.pages[p].text = Text("{1}x");
            for (int l = 0; l < 40; l++)
                extra.pages[p].links.push_back({7, 40, 60, 53, 1, "m" + std::to_string(p * 40 + l) + ".jqa"});
        }
        WriteFolder(data, issue.All());
        CheckReport report = CheckPath(data);
        EXPECT_EQ(report.problems.size(), CHECK_MOST_PROBLEMS);
        EXPECT_EQ(report.problems.size() + report.unlisted, 12000u);
    }
}

#ifdef JQTOOL_PATH

struct ToolRun {
    int status;
    std::string out, err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolRun Jqtool(const fs::path& folder, const std::string& args) {
    std::string command = std::string(JQTOOL_PATH) + " check " + args + " >" + (folder / "out").string() + " 2>" +
                          (folder / "err").string();
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(folder / "out"), Slurp(folder / "err")};
}

TEST_F(CheckTest, ThroughTheJqtoolExecutable) {
    Issue issue;
    fs::path archive = folder_ / "issue.dat";
    WriteBytes(archive, BuildArchive(issue.All()));
    ToolRun clean = Jqtool(folder_, archive.string());
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, archive.string() + ": clean (5 documents, 7 pages)\n");
    EXPECT_EQ(clean.err, "");

    issue.files.erase("n_back.btm");
    issue.files.erase("music2.xm");
    WriteBytes(archive, BuildArchive(issue.All()));
    ToolRun broken = Jqtool(folder_, archive.string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out,
              "n_back.btm: missing; the Back button shows it\n"
              "music2.xm: missing; the reader plays it on F2\n"
              "music.jqa page 1 link 2: music module music2.xm is missing\n");
    EXPECT_EQ(broken.err, "jqtool check: " + archive.string() + ": 3 problems\n");

    // What the reader would not open as an archive is an error of its own, not a list.
    WriteBytes(folder_ / "empty.dat", Bytes{0, 0, 0, 0});
    ToolRun refused = Jqtool(folder_, (folder_ / "empty.dat").string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "jqtool check: " + (folder_ / "empty.dat").string() +
                               ": not an archive: entry count 0 does not fit the file\n");
}

#endif

}  // namespace
}  // namespace checktest
