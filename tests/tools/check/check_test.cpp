// SPDX-License-Identifier: GPL-2.0-or-later
// The issue linter: a clean issue passes as a folder and as an archive; each broken issue of
// the table shows exactly its problem's lines, in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>

#include "tests/tools/check/check_fixture.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"

namespace checktest {
namespace {

// Builds a small issue in memory, damages it in one way, writes it out as a folder or an archive,
// and compares the linter's complete output with the expected text. CheckPath opens the written
// issue and runs the check; the two Joined overloads turn reported problems and expected lines
// into strings of one form, so number, wording and order are compared at once. Most cases sit in
// tables whose entries edit a fresh Issue before its documents are built. The last part runs the
// same checks through the executable and looks at its status and both output streams.
CheckReport CheckPath(const fs::path& path) {
    IssueSource source;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a report. After a failed open the check therefore still runs, and the message here tells the
    // real cause.
    EXPECT_TRUE(source.Open(path.string(), &error)) << error;
    return CheckIssue(source);
}

// Ends each line with a newline, so no lines give "" and a clean issue compares equal to the empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Puts each problem through FormatProblem, which gives the same text form as the expected lines of
// the tables.
std::string Joined(const std::vector<CheckProblem>& problems) {
    std::string out;
    for (const CheckProblem& problem : problems) out += FormatProblem(problem) + "\n";
    return out;
}

class CheckTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder scratch_{"jqcheck-case-"};
    // Must stay below scratch_: members are initialised in the order they are declared, and this
    // one takes its path from scratch_.
    fs::path folder_ = scratch_.Path();
};

TEST_F(CheckTest, CleanIssueAsFolderAndAsArchive) {
    Issue issue;
    WriteFolder(folder_ / "data", issue.All());
    CheckReport loose = CheckPath(folder_ / "data");
    // Empty means no warnings either, so the fixture must stay free of both kinds or the tables
    // below would show extra lines.
    EXPECT_EQ(Joined(loose.problems), "");
    EXPECT_EQ(loose.documents, 5);   // the four the reader names, and extra.jqa through a link
    // Two pages each in mainmenu.jqa and extra.jqa, one each in help, music and morvala: 2 + 2 + 1
    // + 1 + 1 = 7.
    EXPECT_EQ(loose.pages, 7);

    // The same bytes through the other kind of source must give the same counts and no problems.
    WriteBytes(folder_ / "issue.dat", BuildArchive(issue.All()));
    CheckReport packed = CheckPath(folder_ / "issue.dat");
    EXPECT_EQ(Joined(packed.problems), "");
    EXPECT_EQ(packed.documents, 5);
    EXPECT_EQ(packed.pages, 7);
}

// Loose files are found whatever the case of their names, as the reader finds them in "data\".
TEST_F(CheckTest, LooseNamesMatchInAnyCase) {
    std::map<std::string, Bytes> upper;
    // All() returns its map by value, so the map lives as long as the loop although the Issue it
    // came from is gone at once. A reference to a member would dangle here.
    for (auto& [name, bytes] : Issue().All()) {
        std::string shouted = name;
        // The cast to unsigned char is needed because toupper is undefined for a negative char.
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Only the file names change; the links inside the documents still ask for "extra.jqa"
        // while the folder holds "EXTRA.JQA".
        upper[shouted] = bytes;
    }
    WriteFolder(folder_ / "data", upper);
    EXPECT_EQ(Joined(CheckPath(folder_ / "data").problems), "");
}

// web.txt is the web edition's: used, and held to what the export reads.
TEST_F(CheckTest, TheWebEditionsSettings) {
    struct {
        std::string text, problems;
    } cases[] = {
        {"language: cs\ntitle: \u010casopis\nprevious: Zp\u00e1tky\n", ""},
        {"language: cs\nlanguage2: x\nurl: ftp://x\n",
         "warning: web.txt line 2: language2: unknown key 'language2' (language, title, url, index, previous, next, help, "
         "music, menu, back, exit, live, search, search-label, results, no-results, page, previous-page, next-page, "
         "music-off, tunes, documents, missing, skip, report, more-links, play, player, pages); the web export leaves it out\n"
         "warning: web.txt line 3: url: 'ftp://x' is no web address (https://example.org/issue/); the web export leaves it "
         "out\n"},
    };
    for (const auto& c : cases) {
        Issue issue;
        std::map<std::string, Bytes> all = issue.All();
        all["web.txt"] = Bytes(c.text.begin(), c.text.end());
        WriteFolder(folder_ / "data", all);
        // The empty result of the first case also shows that web.txt is not reported as an entry
        // nothing uses.
        EXPECT_EQ(Joined(CheckPath(folder_ / "data").problems), c.problems) << c.text;
        // The next case starts from an empty folder.
        fs::remove_all(folder_ / "data");
    }
}

// One way to break an issue: the name shown when it fails, the edit, and the complete output
// expected of it.
struct Case {
    const char* what;
    // Runs before All() builds the documents, so an edit to docs changes what is built, while an
    // edit to files changes the bytes as written.
    std::function<void(Issue&)> change;
    // In the order the linter reports them and without newlines, which Joined adds. An empty list
    // means the changed issue is still clean.
    std::vector<std::string> lines;
};

// at() throws for a name that is not there, where operator[] would quietly add an empty document
// and hide a misspelt case.
DocSrc& Doc(Issue& issue, const char* name) {
    return issue.docs.at(name);
}

// A document the case finishes by hand: built, then changed byte by byte.
void Raw(Issue& issue, const char* name, const std::function<void(Bytes&)>& edit) {
    Bytes doc = BuildDocument(issue.docs.at(name));
    edit(doc);
    // All() copies files first and then builds docs over them, so a source left here would
    // overwrite the edited bytes under the same name.
    issue.docs.erase(name);
    issue.files[name] = doc;
}

// n must not be negative: the cast to size_t would make it a huge length.
std::string Repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// The warning of an issue without codepage.txt whose text goes beyond ASCII.
std::string HighBytes(const std::string& where) {
    return "warning: codepage.txt: missing: the text has characters outside ASCII (first in " + where +
           "), but the tools that read the text (export, dump) take code page 437 without it: add the entry, naming "
           "the fonts' code page";
}

// morvala.jqa as built: 88 header bytes, one table entry (1, 96), the page record at 96 (text
// offset, end of pictures, end of links) and its text "{1}door" at 108: 114 bytes.
const std::vector<Case> kCases = {
    // The reader's own names.
    {"root document missing", [](Issue& i) { i.docs.erase("morvala.jqa"); },
     {"error: morvala.jqa: missing; the top-left corner of the panel opens it"}},
    {"font file missing", [](Issue& i) { i.files.erase("font3.jqs"); },
     {"error: font3.jqs: missing; the reader loads all five fonts at start"}},
    {"panel picture missing", [](Issue& i) { i.files.erase("n_back.btm"); },
     {"error: n_back.btm: missing; the Back button shows it"}},
    {"panel of the wrong size", [](Issue& i) { i.files["n_panel.btm"] = Picture(320, 200); },
     {"error: n_panel.btm: 320 x 200; the panel must fill the 640 x 480 screen"}},
    {"button past the screen", [](Issue& i) { i.files["n_exit.btm"] = Picture(50, 10); },
     {"error: n_exit.btm: 50 x 10 at (600, 19) reaches past the 640 x 480 screen; x + width = 650 > 640"}},
    {"empty pointer", [](Issue& i) { i.files["n_strz_l.btm"] = Picture(0, 0); },
     {"error: n_strz_l.btm: 0 x 0 shows nothing; the reader uses it as the pointer of the left half"}},
    {"intro overlay past the screen", [](Issue& i) { i.files["n_cov_6.btm"] = Picture(60, 50); },
     {"error: n_cov_6.btm: 60 x 50 at (585, 438) reaches past the 640 x 480 screen; x + width = 645 > 640; y + height = 488 "
      "> 480"}},
    {"closing text without its zero byte", [](Issue& i) { i.files["oskel.txt"].pop_back(); },
     {"warning: oskel.txt: does not end with a zero byte (6 bytes, none of them 0)"}},
    {"closing text with bytes after its zero byte",
     [](Issue& i) {
         // "Bye.\r\n" is 6 bytes and its zero byte is at offset 6, so these two land at 7 and 8
         // and are counted as the 2 bytes after it.
         i.files["oskel.txt"].push_back('x');
         i.files["oskel.txt"].push_back('y');
     },
     {"warning: oskel.txt: 2 bytes after the zero byte at offset 6 are never printed"}},
    {"module without the XM header", [](Issue& i) { i.files["music2.xm"] = Bytes{'M', 'Z', 0, 0}; },
     {"error: music2.xm: not an XM module: no \"Extended Module: \" header; nothing is heard"}},
    {"module cut short", [](Issue& i) { i.files["music1.xm"].resize(100); },
     {"error: music1.xm: the sound kit's XM loader refuses it (damaged or cut short); nothing is heard"}},
    {"font with a partial cell", [](Issue& i) { i.files["font2.jqf"].resize(256 * 260 + 100); },
     {"warning: font2.jqf: 66660 bytes is not a whole number of 260-byte cells; the last 100 bytes are never drawn"}},

    {"closing text in UTF-8",
     [](Issue& i) {
         // Two characters of two bytes each follow the four letters at offsets 0 to 3, so the
         // first one reported is at offset 4.
         const std::string text = "Tsch\xC3\xBC\xC3\x9F.";
         i.files["oskel.txt"] = Bytes(text.begin(), text.end());
         // The zero byte is kept so that the warning about a missing one does not join the
         // expected line.
         i.files["oskel.txt"].push_back(0);
     },
     {"error: oskel.txt: written in UTF-8 (2 characters of two or more bytes, the first '\xC3\xBC' at offset 4), but "
      "the text screen shows code page 437, where each byte is a character of its own: write it in code page 437"}},
    {"closing text in UTF-8, in an issue whose code page the text screen takes",
     [](Issue& i) {
         // The 'k' is no hex digit, so it ends the escape before it. One letter stands before the
         // two-byte character, hence offset 1.
         const std::string text = "D\xC4\x9Bkujeme.";
         i.files["oskel.txt"] = Bytes(text.begin(), text.end());
         i.files["oskel.txt"].push_back(0);
         // With this entry the message names 852 in place of 437, and no warning about a missing
         // code page appears.
         i.files["codepage.txt"] = Bytes{'8', '5', '2', '\n'};
     },
     {"error: oskel.txt: written in UTF-8 (1 character of two or more bytes, the first '\xC4\x9B' at offset 1), but "
      "the text screen shows code page 852, where each byte is a character of its own: write it in code page 852"}},

    // What nothing uses.
    {"entry nothing uses", [](Issue& i) { i.files["spare.btm"] = Picture(4, 4); },
     {"warning: spare.btm: nothing in the issue uses it; the reader never reads it"}},
    {"archive packed into the issue", [](Issue& i) { i.files["jq_ruvo.dat"] = Bytes(40, 1); },
     {"warning: jq_ruvo.dat: an archive packed into the issue (a second pack over the same files?); nothing reads "
      "it"}},
    {"loose file of a name too long to fetch", [](Issue& i) { i.files["thirteen.char"] = Picture(4, 4); },
     {"warning: thirteen.char: a name longer than 12 characters; the reader cannot fetch it from data\\"}},
    {"document nothing reaches", [](Issue& i) { i.docs["lost.jqa"] = {"Lost", {{Text("{1}lost"), {}, {}}}}; },
     {"warning: lost.jqa: a document that no link or panel button reaches; the reader never shows it"}},

    // Pictures on pages.
    {"picture shorter than its header", [](Issue& i) { i.files["a_pic.btm"].resize(100); },
     {"error: a_pic.btm: 100 bytes, but its header (10 x 10) needs 204"}},
    {"picture without a header", [](Issue& i) { i.files["a_pic.btm"].resize(2); },
     {"error: a_pic.btm: 2 bytes, shorter than a picture's 4-byte header"}},
    {"picture over the right and top edges",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0] = {"a_pic.btm", 635, 30, 1}; },
     {"error: mainmenu.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at page column 635, row -5 lies off the 640 x 320 "
      "page; its right edge 635 + 10 > 640; its top row -5 < 0"}},
    {"picture over the left and bottom edges",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0] = {"a_pic.btm", -1, 350, 0}; },
     {"error: mainmenu.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at page column -1, row 315 lies off the 640 x 320 "
      "page; its left column -1 < 0; its bottom 315 + 10 > 320"}},
    {"picture missing", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].pictures[0].name = "nothere.btm"; },
     {"error: mainmenu.jqa page 1 picture 1 (nothere.btm): missing",
      "warning: a_pic.btm: nothing in the issue uses it; the reader never reads it"}},

    // Links.
    {"music link to a missing module", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[2].name = "gone.xm"; },
     {"error: mainmenu.jqa page 1 link 3: music module gone.xm is missing"}},
    {"silence with a capital", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[3].name = "Silence"; },
     {"error: mainmenu.jqa page 1 link 4: music \"Silence\" is not \"silence\": only the word in lower case stops the "
      "music, and no module has this name"}},
    {"keyed picture with no pixel of the key", [](Issue& i) { i.files["a_pic.btm"] = Picture(10, 10); },
     {"warning: mainmenu.jqa page 1 picture 1 (a_pic.btm): drawn keyed, but none of its pixels is 0, the key, so it "
      "shows whole, background and all (a PNG's opaque black becomes the darkest green, not the key: make the "
      "background transparent)"}},
    {"the same picture drawn whole", [](Issue& i) {
         // The fixture sets one pixel of this picture to 0; a fresh Picture has none, which is
         // what the keyed case above complains of.
         i.files["a_pic.btm"] = Picture(10, 10);
         // Not keyed, the picture needs no pixel of the key, so the same bytes give no line.
         Doc(i, "mainmenu.jqa").pages[0].pictures[0].keyed = 0;
     },
     {}},
    // A misspelt name: the entry meant, one nothing uses or, for a name a document gave, any of its
    // kind; the reader's own names are never taken for each other.
    {"a tune under another name", [](Issue& i) { i.files["musik2.xm"] = i.files[SECOND_MODULE]; i.files.erase(SECOND_MODULE); },
     {"error: music2.xm: missing; the reader plays it on F2 (did you mean 'musik2.xm'?)",
      "error: music.jqa page 1 link 2: music module music2.xm is missing (did you mean 'musik2.xm'?)",
      "warning: musik2.xm: nothing in the issue uses it; the reader never reads it"}},
    {"a reader's name for another", [](Issue& i) { i.files.erase(SECOND_MODULE); },
     {"error: music2.xm: missing; the reader plays it on F2",
      "error: music.jqa page 1 link 2: music module music2.xm is missing"}},
    {"a link's name misspelt", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[1].name = "Extar.jqa"; },
     {"error: mainmenu.jqa page 1 link 2: document Extar.jqa is missing (did you mean 'extra.jqa'?)",
      "warning: extra.jqa: a document that no link or panel button reaches; the reader never shows it"}},
    {"link to a missing document", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[0].name = "nohelp.jqa"; },
     {"error: mainmenu.jqa page 1 link 1: document nohelp.jqa is missing (did you mean 'help.jqa'?)"}},
    {"link past the last page", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[1].page = 3; },
     {"error: mainmenu.jqa page 1 link 2: extra.jqa has no page 3 (it has 2 pages)"}},
    {"link to a negative page", [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[1].page = -2; },
     {"error: mainmenu.jqa page 1 link 2: page -2 is not a page (0 marks music, documents start at page 1)"}},
    {"link that holds no point",
     [](Issue& i) {
         // The bounds are exclusive, so the width is x2 - x1 - 1 = 101 - 100 - 1 = 0, and the
         // height from the unchanged 40 and 53 is 12. The first column inside would be 101.
         Lnk& link = Doc(i, "mainmenu.jqa").pages[0].links[0];
         link.x1 = 100;
         link.x2 = 101;
     },
     {"error: mainmenu.jqa page 1 link 1: its area, 0 x 12 pixels at page column 101, row 1, holds no pixel (the bounds "
      "are exclusive); it can never be clicked"}},
    {"link below the screen",
     [](Issue& i) {
         // x stays 7 to 60, so the area is 60 - 7 - 1 = 52 wide; its height is 470 - 455 - 1 = 14.
         // A top edge of 40 is page row 1 in the case above, so 455 is row 416, two past the last
         // visible row 414.
         Lnk& link = Doc(i, "mainmenu.jqa").pages[0].links[0];
         link.y1 = 455;
         link.y2 = 470;
     },
     {"error: mainmenu.jqa page 1 link 1: its area, 52 x 14 pixels at page column 8, row 416, lies off the screen (which "
      "shows page columns 0 to 639, rows -65 to 414); it can never be clicked"}},
    {"link name without its NUL",
     [](Issue& i) { Doc(i, "mainmenu.jqa").pages[0].links[0].name = "helphelphelp.jqa"; },
     {"warning: mainmenu.jqa page 1 link 1: the name has no NUL in its 13 bytes; the reader takes its first 12 characters "
      "\"helphelphelp\"",
      "error: mainmenu.jqa page 1 link 1: document helphelphelp is missing"}},
    {"more than 40 links",
     [](Issue& i) {
         // The page has no links of its own, so this makes 41, one over the table's 40. They point
         // at a module that exists, which keeps other link errors out of the result.
         for (int k = 0; k < 41; k++) Doc(i, "morvala.jqa").pages[0].links.push_back({7, 40, 60, 53, 0, "music1.xm"});
     },
     {"error: morvala.jqa page 1: 41 links; the link table holds 40, so links 41 on are never used"}},

    // Headers and page tables.
    {"document shorter than its header",
     [](Issue& i) {
         // The source must go, or All() would build it over the short bytes set next.
         i.docs.erase("mainmenu.jqa");
         // At 50 bytes nothing past the header can be read, so the menu's picture and links are
         // lost as well. That is why a_pic.btm and extra.jqa show up as unused, while help.jqa,
         // which the reader names itself, does not.
         i.files["mainmenu.jqa"] = Bytes(50, 0);
     },
     {"error: mainmenu.jqa: 50 bytes, shorter than a document's 88-byte header",
      "warning: a_pic.btm: nothing in the issue uses it; the reader never reads it",
      "warning: extra.jqa: a document that no link or panel button reaches; the reader never shows it"}},
    {"page count 0", [](Issue& i) { Doc(i, "morvala.jqa").count = 0; },
     {"error: morvala.jqa: page count 0 is outside 1 to 999"}},
    {"page table entry outside the pages", [](Issue& i) { Doc(i, "morvala.jqa").pages[0].number = 7; },
     {"error: morvala.jqa: page table entry 1 holds page 7, outside 1 to 1", "error: morvala.jqa: page 1 is missing from the page table"}},
    {"page table holding one page three times",
     [](Issue& i) {
         // The document gets a third page and then the number 1 in each entry. Entries 2 and 3 are
         // reported as repeats of entry 1, pages 2 and 3 as missing, and the menu's link to page 2
         // fails too; that line comes first because it belongs to mainmenu.jqa.
         DocSrc& extra = Doc(i, "extra.jqa");
         extra.pages.push_back({Text("{1}three"), {}, {}});
         for (PageSrc& page : extra.pages) page.number = 1;
     },
     {"error: mainmenu.jqa page 1 link 2: extra.jqa page 2 is not in its page table",
      "warning: extra.jqa: page 1 is in the page table twice (entries 1 and 2); the reader shows the first",
      "warning: extra.jqa: page 1 is in the page table twice (entries 1 and 3); the reader shows the first",
      "error: extra.jqa: pages 2 to 3 are missing from the page table"}},
    {"page record outside the document", [](Issue& i) { Raw(i, "morvala.jqa", [](Bytes& d) { Set32(&d, 92, 99999); }); },
     {"error: morvala.jqa page 1: page record at offset 99999 lies outside the document (114 bytes)"}},
    {"text outside the document", [](Issue& i) { Raw(i, "morvala.jqa", [](Bytes& d) { Set32(&d, 96, 5000); }); },
     {"error: morvala.jqa page 1: text offset 5000 lies outside the document (114 bytes)"}},
    {"text whose end code only code 9 skips",
     [](Issue& i) { Doc(i, "morvala.jqa").pages[0].text = Bytes{2, 'd', 9, 255, 255, 255, 255}; },
     {"error: morvala.jqa page 1: the text at offset 108 has no end code (255) before the end of the document"}},
    {"picture list without its end",
     [](Issue& i) {
         // The picture has to be added before Raw builds the document, since Raw takes the source
         // as it then stands.
         Doc(i, "morvala.jqa").pages[0].pictures.push_back({"a_pic.btm", 100, 35, 0});
         // The text moves into the title field behind its NUL ("Door" at 8 to 11, NUL at 12).
         Raw(i, "morvala.jqa", [](Bytes& d) {
             // 96 is the start of the page record, whose first field is the text offset. The text
             // has to move because the cut below removes the place where it was built.
             Set32(&d, 96, 13);
             d[13] = 'x';
             // The moved text needs its own end code, or a text error would join the expected
             // line.
             d[14] = 255;
             // Keeps the text offset (4 bytes) and one picture record (25 bytes: a 13-byte name
             // and three numbers), 125 bytes in all, and so cuts off the -1 that ended the list.
             d.resize(96 + 4 + 25);
         });
     },
     {"error: morvala.jqa page 1: the picture list has no end marker (-1) before the end of the document; the page's links "
      "are never read"}},
    {"link list without its end",
     [](Issue& i) {
         // Written to the source before Raw builds it, so the record has one link for the cut to
         // end on.
         Doc(i, "morvala.jqa").pages[0].links.push_back({7, 40, 60, 53, 0, "music1.xm"});
         Raw(i, "morvala.jqa", [](Bytes& d) {
             // As in the case above, the text goes to the title field so that the cut leaves it
             // whole.
             Set32(&d, 96, 13);
             d[13] = 'x';
             d[14] = 255;
             // Keeps the text offset, the end marker of the empty picture list and one link of 33
             // bytes (five numbers and a 13-byte name): 96 + 4 + 4 + 33 = 137. The link list's own
             // -1 is what falls away.
             d.resize(96 + 4 + 4 + 33);
         });
     },
     {"error: morvala.jqa page 1: the link list has no end marker (-1) before the end of the document"}},

    // Text on the page and in the fonts.
    {"character past the right edge",
     [](Issue& i) { Doc(i, "morvala.jqa").pages[0].text = Text("{1}" + Repeat('a', 110)); },
     {"error: morvala.jqa page 1 line 1: character 'a' (code 97) at column 632 passes the right edge (632 + 10 > 640) in "
      "font 1"}},
    {"characters below the last line",
     [](Issue& i) {
         // Starts with a font code, so the characters are checked against font 1 and not one
         // carried over from another page.
         std::string text = "{1}";
         for (int line = 1; line <= 24; line++) text += "a\n";
         Doc(i, "morvala.jqa").pages[0].text = Text(text + "z");
     },
     {"error: morvala.jqa page 1 line 25: characters below the page's 24 lines (this line takes rows 317 to 329 of 320)"}},
    {"character beyond the font's cells",
     [](Issue& i) {
         // 96 cells cover codes 32 to 127, because a character's cell is its code less 32.
         i.files["font4.jqf"] = Glyphs(96);
         // Code 0xC8 is 200, cell 168, past the 96 cells. Being beyond ASCII it also brings the
         // code page warning, so two lines are expected.
         Doc(i, "extra.jqa").pages[1].text = Text("{4}two\xC8");
     },
     {"error: extra.jqa page 2 line 1: character code 200, cell 168, is not in font 4: font4.jqf holds 96 cells",
      HighBytes("extra.jqa page 2 line 1")}},
    {"character beyond the font's widths",
     [](Issue& i) {
         // 50 widths reach code 81. The glyph file stays whole, so the message blames the widths.
         i.files["font5.jqs"] = Bytes(50, 6);
         // Only the 't' (code 116, cell 84) is in font 5; the switch to font 1 after it keeps the
         // other letters from being reported.
         Doc(i, "music.jqa").pages[0].text = Text("{5}t{1}unes");
     },
     {"error: music.jqa page 1 line 1: character 't' (code 116), cell 84, is not in font 5: font5.jqs holds 50 widths"}},
    {"character in a font carried over from another page",
     [](Issue& i) {
         // Shortens the font that is current when extra.jqa page 2 ends, since that page selects
         // font 4 and nothing after it.
         i.files["font4.jqf"] = Glyphs(96);
         // No font code at the start, so the page is drawn in whatever font was left selected. The
         // letters of "door" fit in 96 cells; only code 200 does not.
         Doc(i, "morvala.jqa").pages[0].text = Text("door\xC8");
     },
     {"error: morvala.jqa page 1 line 1: character code 200, cell 168, is not in font 4: font4.jqf holds 96 cells (the page "
      "selects no font before it; font 4 is current after extra.jqa page 2)",
      HighBytes("morvala.jqa page 1 line 1")}},
    {"title too wide", [](Issue& i) { Doc(i, "extra.jqa").title = Repeat('x', 70); },
     {"error: extra.jqa: title \"" + Repeat('x', 70) +
      "\" is too wide for the 410-pixel title picture in font 1: 'x' (code 120) at column 402 ends at 412"}},
    {"title without its NUL", [](Issue& i) { Doc(i, "extra.jqa").title = Repeat('y', 80); },
     {"warning: extra.jqa: the title has no NUL in its 80 bytes; the reader cuts it to 79 characters",
      "error: extra.jqa: title \"" + Repeat('y', 79) +
          "\" is too wide for the 410-pixel title picture in font 1: 'y' (code 121) at column 402 ends at 412"}},
    {"page counter too wide", [](Issue& i) { i.files["font1.jqs"]['2' - 32] = 40; },
     {"error: mainmenu.jqa: page counter \"2/2\" is too wide for the 50-pixel counter picture in font 1: '2' (code 50) at "
      "column 46 ends at 56",
      "error: extra.jqa: page counter \"2/2\" is too wide for the 50-pixel counter picture in font 1: '2' (code 50) at "
      "column 46 ends at 56"}},
};

// Writes each table entry as loose files and expects exactly its lines, so an additional problem
// fails the case as surely as a missing one.
TEST_F(CheckTest, EachBrokenIssueShowsItsLines) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh issue for each case, because the change edits it in place.
        Issue issue;
        c.change(issue);
        fs::path data = folder_ / "data";
        // WriteFolder only adds and overwrites. Without this a file that the change erased would
        // still be there from the case before, and "missing" would never be reported.
        fs::remove_all(data);
        WriteFolder(data, issue.All());
        EXPECT_EQ(Joined(CheckPath(data).problems), Joined(c.lines));
    }
}

// The issue's code page against the marks jqtool leaves on fonts (after the 256 widths) and
// documents (at their end).
Bytes Marked(Bytes bytes, const std::string& codepage) {
    // The mark is plain text at the end of the bytes; for 852 it is "codepage 852" and a newline,
    // 13 bytes.
    const std::string mark = "codepage " + codepage + "\n";
    bytes.insert(bytes.end(), mark.begin(), mark.end());
    return bytes;
}

// One combination of the issue's entry and the marks on fonts and documents, with the lines it
// must give. A null pointer leaves that entry or mark out, which is different from an empty
// string.
struct CodePageCase {
    const char* what;
    const char* entry;      // codepage.txt, or nullptr for none
    const char* fonts;      // the fonts' mark, or nullptr
    const char* docs;       // every document's mark, or nullptr
    const char* helpDoc;    // help.jqa's own mark, when it differs
    std::vector<std::string> lines;
};

TEST_F(CheckTest, CodePagesOfTheIssueTheFontsAndTheDocuments) {
    // Begins with the colon because each expected line puts a font's file name directly before it.
    const std::string fontsVs852 = ": made for code page 437, but the issue's is 852 (codepage.txt): letters outside ASCII "
                                   "show as others";
    const CodePageCase cases[] = {
        {"all agree", "852", "852", "852", nullptr, {}},
        {"all agree, by other names", "CP852\r\n", "IBM852", "852", nullptr, {}},
        {"437 marks and no entry", nullptr, "437", "437", nullptr, {}},
        {"fonts for another code page", "852", "437", "852", nullptr,
         {"error: font1.jqs" + fontsVs852, "error: font2.jqs" + fontsVs852, "error: font3.jqs" + fontsVs852,
          "error: font4.jqs" + fontsVs852, "error: font5.jqs" + fontsVs852}},
        {"one document in another", "437", nullptr, "437", "852",
         {"error: help.jqa: written in code page 852, but the issue's is 437 (codepage.txt): letters outside ASCII show "
          "as others"}},
        {"no entry, fonts and one document disagree", nullptr, "437", nullptr, "852",
         {"error: help.jqa: written in code page 852, but font1.jqs is made for 437: letters outside ASCII show as others"}},
        {"no entry, all in 852", nullptr, "852", "852", nullptr,
         {"warning: codepage.txt: missing: font1.jqs is made for code page 852, but the tools that read the text "
          "(export, dump) take code page 437 without it: add the entry, holding \"852\""}},
        {"an entry of two lines", "852\n437\n", nullptr, nullptr, nullptr,
         {"error: codepage.txt: holds more than one line, or bytes other than a code page's name (letters, digits, '-', "
          "'_', '.', ':'); the tools take 437"}},
        {"UTF-8 named", "UTF-8\n", nullptr, nullptr, nullptr,
         {"error: codepage.txt: 'UTF-8' is not a code page of one byte per character with ASCII in bytes 32 to 126: "
          "the reader draws each byte of a document as one cell of the fonts (name one such as 437, 850, 852 or "
          "CP1252); the tools take 437"}},
        {"a name iconv does not know", "no-such-page\n", nullptr, nullptr, nullptr,
         {"error: codepage.txt: code page 'no-such-page' is not known to iconv (try 437, 850, 852 or CP1252); the tools "
          "take 437"}},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Issue issue;
        std::map<std::string, Bytes> all = issue.All();
        // The length comes from strlen, so the entry holds the text without the terminating zero.
        if (c.entry) all["codepage.txt"] = Bytes(c.entry, c.entry + std::strlen(c.entry));
        // The test of c.fonts in the condition ends the loop at once when the fonts carry no mark.
        for (int f = 0; f < FONT_COUNT && c.fonts; f++)
            all[FONT_WIDTH_NAMES[f]] = Marked(all[FONT_WIDTH_NAMES[f]], c.fonts);
        // Bound by reference so that the marked bytes land in the map. The size test comes first
        // because size() - 4 is unsigned and would wrap for a shorter name, and compare would then
        // throw.
        for (auto& [name, bytes] : all)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jqa") == 0) {
                // help.jqa takes its own mark when the case has one, even when docs is null; the
                // other documents take docs.
                const char* mark = name == "help.jqa" && c.helpDoc ? c.helpDoc : c.docs;
                if (mark) bytes = Marked(bytes, mark);
            }
        fs::path data = folder_ / "data";
        // Needed here too: a codepage.txt from an earlier case would otherwise stay in the folder
        // of a case that has none.
        fs::remove_all(data);
        WriteFolder(data, all);
        EXPECT_EQ(Joined(CheckPath(data).problems), Joined(c.lines));
    }
}

// Given where the documents were written, the problems of their pictures and links name the
// source line; the rest stay as they are.
TEST_F(CheckTest, ProblemsNameTheSourceLineWhenGivenTheSources) {
    // Two problems are planted, one in a picture and one in a link, to see each paired with its
    // own line.
    Issue issue;
    DocSrc& menu = issue.docs.at("mainmenu.jqa");
    // A y of 35 is page row 0, so only the right edge is wrong: 635 + 10 = 645 > 640.
    menu.pages[0].pictures[0] = {"a_pic.btm", 635, 35, 1};
    menu.pages[0].links[2].name = "gone.xm";
    WriteFolder(folder_ / "data", issue.All());
    IssueSource source;
    std::string error;
    ASSERT_TRUE(source.Open((folder_ / "data").string(), &error)) << error;
    CheckOptions options;
    options.sources["MainMenu.jqa"] = {"docs/menu.txt", {{12}, {}}, {{14, 15, 16, 17}, {}}};
    EXPECT_EQ(Joined(CheckIssue(source, options).problems),
              "docs/menu.txt:12: error: mainmenu.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at page column 635, row 0 "
              "lies off the 640 x 320 page; its right edge 635 + 10 > 640\n"
              "docs/menu.txt:16: error: mainmenu.jqa page 1 link 3: music module gone.xm is missing\n");
}

// An entry's place in the archive, counted from 1. It relies on BuildArchive writing entries in
// the map's order. The name must be present: an absent one gives size() + 1, the number of the
// first extra entry.
size_t EntryNumber(const std::map<std::string, Bytes>& all, const std::string& name) {
    return static_cast<size_t>(std::distance(all.begin(), all.find(name))) + 1;
}

TEST_F(CheckTest, ArchiveEntriesThatCannotBeFetched) {
    auto all = Issue().All();
    // A second entry of a name is never reached.
    Bytes help = all.at("help.jqa");
    // The extra entry follows the whole map, so its number is all.size() + 1. Its bytes equal the
    // first one's; the name alone, equal but for case, causes the warning.
    WriteBytes(folder_ / "twice.dat", BuildArchive(all, {{"HELP.JQA", 0, static_cast<int32_t>(help.size()), help}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "twice.dat").problems),
              "warning: HELP.JQA: archive entries " + std::to_string(EntryNumber(all, "help.jqa")) + " and " +
                  std::to_string(all.size() + 1) + " have the same name; only the first can be fetched\n");

    // A compressed entry that does not decompress to its size.
    auto noPicture = all;
    // Taken out first so that the compressed entry is the only one of this name and not a second
    // that is never reached.
    noPicture.erase("a_pic.btm");
    // Flag 1 marks the entry as compressed. The claimed size is right for the picture, 4 + 10 x 10
    // x 2 = 204, but the three stored bytes do not unpack to that many.
    WriteBytes(folder_ / "lzo.dat", BuildArchive(noPicture, {{"a_pic.btm", 1, 204, {0x11, 0, 0}}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "lzo.dat").problems),
              "error: a_pic.btm: cannot be fetched: its LZO1X data does not decompress to its size 204; the reader ends with "
              "status 1 unless data\\ holds it\n");

    // An entry whose bytes run past the end of the file.
    auto noText = all;
    noText.erase("oskel.txt");
    // The record claims 1000 bytes and only 7 are stored. It is the last entry, so the range runs
    // past the end of the file and not into another entry's bytes.
    WriteBytes(folder_ / "short.dat", BuildArchive(noText, {{"oskel.txt", 0, 1000, Bytes(7, 0)}}));
    EXPECT_EQ(Joined(CheckPath(folder_ / "short.dat").problems),
              "error: oskel.txt: cannot be fetched: its stored bytes do not lie inside the archive; the reader ends with "
              "status 1 unless data\\ holds it\n");
}

// What a page may hold past what the reader uses or a page can show is told once, and the
// linter does the work of a record once, whatever pages share it.
TEST_F(CheckTest, BoundsOfAPageAndSharedRecords) {
    // The three blocks share this folder without clearing it. That works because each writes the
    // same set of names; a block that leaves one out would need remove_all first.
    fs::path data = folder_ / "data";
    {
        SCOPED_TRACE("257 pictures");
        Issue issue;
        // One more than the 256 that are drawn. The copies are valid themselves, so the count is
        // the single problem.
        Doc(issue, "extra.jqa").pages[0].pictures.assign(257, {"a_pic.btm", 100, 35, 1});
        WriteFolder(data, issue.All());
        EXPECT_EQ(Joined(CheckPath(data).problems),
                  "error: extra.jqa page 1: 257 pictures; the reader draws the first 256, so pictures 257 on are never "
                  "shown\n");
    }
    {
        SCOPED_TRACE("two pages of one record, and a text longer than a page can show");
        Issue issue;
        // A y of 40 is page row 5. This faulty picture is the probe: its error must appear once
        // although two pages will lead to it.
        Doc(issue, "extra.jqa").pages[0].pictures = {{"a_pic.btm", 635, 40, 1}};
        // Longer than the 65536 bytes that are checked. The end code added next makes the length
        // the problem and not a missing end.
        Doc(issue, "extra.jqa").pages[1].text = Bytes(70000, 5);
        Doc(issue, "extra.jqa").pages[1].text.push_back(255);
        Bytes doc = BuildDocument(issue.docs.at("extra.jqa"));
        // The page table starts at 88 with 8 bytes per entry, a number and then a record offset,
        // so the offsets of pages 1 and 2 are at 92 and 100.
        const int32_t first = testsupport::Get32(doc, 92), second = testsupport::Get32(doc, 100);
        // A page record begins with its text offset; it is read before the shift, so the expected
        // message adds 8.
        const int32_t text = testsupport::Get32(doc, static_cast<size_t>(second));
        issue.docs.erase("extra.jqa");
        // Page 3 of 3 shares page 1's record, pages 1 and 2 are as built.
        Set32(&doc, DOC_PAGE_COUNT_AT, 3);
        // Makes room for a third entry right after the second (88 + 2 x 8 = 104). The records and
        // texts behind it move by 8, so the offsets that point there have to be corrected.
        doc.insert(doc.begin() + 104, 8, 0);
        // The two old entries point at records that have moved.
        for (size_t at : {92, 100}) Set32(&doc, at, testsupport::Get32(doc, at) + 8);
        Set32(&doc, 104, 3);
        // The third entry gets page 1's record, at its new place.
        Set32(&doc, 108, first + 8);
        // Text offsets count from the start of the document, so they move as well. The loop goes
        // over the two records and not the three table entries, because page 1's shared record
        // would otherwise be shifted twice.
        for (int32_t record : {first + 8, second + 8}) Set32(&doc, record, testsupport::Get32(doc, record) + 8);
        issue.files["extra.jqa"] = doc;
        WriteFolder(data, issue.All());
        // No line for page 3: the shared record's picture is reported for page 1 alone.
        EXPECT_EQ(Joined(CheckPath(data).problems),
                  "error: extra.jqa page 1 picture 1 (a_pic.btm): 10 x 10 at page column 635, row 5 lies off the 640 x "
                  "320 page; its right edge 635 + 10 > 640\n"
                  "error: extra.jqa page 2: the text at offset " + std::to_string(text + 8) +
                      " runs past 65536 bytes, more than a page can show; the rest is not checked\n");
    }
    {
        SCOPED_TRACE("more problems than a report lists");
        Issue issue;
        DocSrc& extra = Doc(issue, "extra.jqa");
        // 300 pages of 40 links, each to a document of its own that does not exist: 12000 errors.
        extra.pages.assign(300, {});
        for (int p = 0; p < 300; p++) {
            extra.pages[p].text = Text("{1}x");
            // 40 is as many as the link table holds, so no error about the count is added. The
            // longest name, "m11999.jqa", has 10 characters and is not cut.
            for (int l = 0; l < 40; l++)
                extra.pages[p].links.push_back({7, 40, 60, 53, 1, "m" + std::to_string(p * 40 + l) + ".jqa"});
        }
        WriteFolder(data, issue.All());
        CheckReport report = CheckPath(data);
        EXPECT_EQ(report.problems.size(), CHECK_MOST_PROBLEMS);
        // The list stops at its limit, but what it leaves out is still counted, so listed and
        // unlisted together make 12000.
        EXPECT_EQ(report.problems.size() + report.unlisted, 12000u);
        // The totals count the problems found and not those listed.
        EXPECT_EQ(report.errors + report.warnings, 12000);
    }
}

#ifdef JQTOOL_PATH

// What one run of the executable gave: its exit status, or -1 if it did not exit normally, and
// what it wrote to each stream.
struct ToolRun {
    int status;
    std::string out, err;
};

// Reads in binary so that the bytes compare unchanged. A file that cannot be opened gives an empty
// string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolRun Jqtool(const fs::path& folder, const std::string& args) {
    // The paths go to the shell unquoted, so the scratch folder's path must hold no spaces or
    // shell characters. Both output files are overwritten by each run.
    std::string command = std::string(JQTOOL_PATH) + " check " + args + " >" + (folder / "out").string() + " 2>" +
                          (folder / "err").string();
    int raw = std::system(command.c_str());
    // system() returns a wait status and not the exit code, so it is taken apart with the macros
    // of sys/wait.h.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(folder / "out"), Slurp(folder / "err")};
}

TEST_F(CheckTest, ThroughTheJqtoolExecutable) {
    Issue issue;
    fs::path archive = folder_ / "issue.dat";
    WriteBytes(archive, BuildArchive(issue.All()));
    ToolRun clean = Jqtool(folder_, archive.string());
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, archive.string() + ": clean (5 documents, 7 pages, code page 437)\n");
    EXPECT_EQ(clean.err, "");

    // Two files are removed but three errors follow, since music2.xm is missed twice: by the
    // reader's F2 key and by the second link of music.jqa.
    issue.files.erase("n_back.btm");
    issue.files.erase("music2.xm");
    WriteBytes(archive, BuildArchive(issue.All()));
    ToolRun broken = Jqtool(folder_, archive.string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out,
              "error: n_back.btm: missing; the Back button shows it\n"
              "error: music2.xm: missing; the reader plays it on F2\n"
              "error: music.jqa page 1 link 2: music module music2.xm is missing\n");
    // With errors the summary goes to the error stream while the problem lines stay on standard
    // output.
    EXPECT_EQ(broken.err, "jqtool check: " + archive.string() + ": 3 errors, 0 warnings\n");

    // --help says which problems are errors and which warnings.
    ToolRun help = Jqtool(folder_, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("  error: ...    the reader would misbehave"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  warning: ...  the reader works"), std::string::npos) << help.out;

    // Warnings alone: listed, and status 0.
    issue = Issue();
    issue.files["spare.btm"] = Picture(4, 4);
    WriteBytes(archive, BuildArchive(issue.All()));
    ToolRun warned = Jqtool(folder_, archive.string());
    EXPECT_EQ(warned.status, 0);
    // With warnings alone the summary follows the list on standard output, and the error stream
    // stays empty.
    EXPECT_EQ(warned.out, "warning: spare.btm: nothing in the issue uses it; the reader never reads it\n" +
                              archive.string() + ": 1 warning (5 documents, 7 pages, code page 437)\n");
    EXPECT_EQ(warned.err, "");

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
