// SPDX-License-Identifier: GPL-2.0-or-later
// Malformed inputs met by the built executables: the reader on a fixture issue with one damaged
// or missing piece, odd command lines and machine settings, and jqtool on damaged files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"

namespace malformed {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kStart = "key Return Return\nwait 5\n";
const std::string kQuit = "key Esc Esc\nwait 5\n";

Bytes CutPicture(int width, int height, size_t length) {
    Bytes bytes = e2e::PictureBytes(width, height, 0x1234);
    bytes.resize(length);
    return bytes;
}

struct ReaderRow {
    const char* what;
    std::function<void(e2e::Issue&)> damage;
    std::vector<std::string> args;
    std::string script;    // between the start and the confirmed exit
    std::map<std::string, std::string> env;
    // Outcome:
    int status;
    std::string out;       // a text standard output holds ("" for none)
    std::string err;       // a text standard error holds ("" for none)
    int panel;             // -1: not looked at; else whether the last shot shows the panel
};

std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ReaderTable, EachDamagedIssueAndCommandLineHasItsOutcome) {
    const std::vector<std::string> noIntro = {"nointro"};
    const std::vector<ReaderRow> rows = {
        // A shell picture shorter than its header is not shown; the reader runs on.
        {"panel picture shorter than its header",
         [](e2e::Issue& i) { i.Put(PANEL_PICTURE, CutPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 1000)); }, noIntro, "", {}, 0, "", "", 0},
        {"cursor picture of two bytes", [](e2e::Issue& i) { i.Put(LINK_POINTER_PICTURE, {6, 0}); }, noIntro,
         "mouse 300 200\nwait 2\n", {}, 0, "", "", 1},
        {"Help highlight shorter than its header", [](e2e::Issue& i) { i.Put(HELP_PICTURE, CutPicture(16, 8, 20)); },
         noIntro, "mouse 60 460\nwait 2\n", {}, 0, "", "", 1},
        {"intro picture shorter than its header",
         [](e2e::Issue& i) { i.Put(INTRO_TITLE_PICTURE, CutPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 7)); }, {}, "sleep 15000\nwait 5\n", {}, 0, "", "", 1},
        {"Exit picture of 0 x 0 pixels", [](e2e::Issue& i) { i.Put(EXIT_PICTURE, e2e::PictureBytes(0, 0, 0)); }, noIntro,
         "", {}, 0, "", "", 1},
        // The closing text without its zero byte is printed up to the entry's end, no further.
        {"closing text without its zero byte", [](e2e::Issue& i) { i.Put(CLOSING_TEXT, {'B', 'y', 'e', '!'}); }, noIntro,
         "", {}, 0, "Bye!", "", -1},
        // A damaged module is not heard and not reported; the next request works as usual.
        {"damaged module asked for with F2",
         [](e2e::Issue& i) {
             Bytes xm = e2e::TinyXm();
             xm.resize(200);
             i.Put(SECOND_MODULE, xm);
         },
         noIntro, "key F2\nwait 3\nkey F1\nwait 3\n", {}, 0, "", "", 1},
        // Fonts of no bytes at all: pages, title and counter are drawn without characters.
        {"font resources of 0 bytes",
         [](e2e::Issue& i) {
             i.Put(FONT_GLYPH_NAMES[0], {});
             i.Put(FONT_WIDTH_NAMES[0], {});
         },
         noIntro, "", {}, 0, "", "", 1},
        // A document neither source has ends the program with status 1.
        {"first document missing", [](e2e::Issue& i) { i.Remove(MAIN_MENU); }, noIntro, "", {}, 1, "", "", -1},
        // An archive that cannot be opened: every resource comes from data/.
        {"archive of three bytes", [](e2e::Issue& i) {
             std::ofstream(i.dir() + "/" + ARCHIVE_NAME, std::ios::binary) << "abc"; }, noIntro, "", {}, 0, "", "", 1},
        // Only whole arguments switch the intro off; without the intro's pictures a run with the
        // intro on ends with status 1, one with it off runs.
        {"switch with a second hyphen", [](e2e::Issue& i) { i.RemoveIntroPictures(); }, {"--nointro"}, "", {}, 1, "", "",
         -1},
        {"switch in capitals", [](e2e::Issue& i) { i.RemoveIntroPictures(); }, {"/NOINTRO"}, "", {}, 0, "", "", 1},
        {"empty argument", [](e2e::Issue& i) { i.RemoveIntroPictures(); }, {""}, "", {}, 1, "", "", -1},
        // An option the host does not know goes to the program, and so does a word or a path that
        // names nothing: the issue is only one that is there.
        {"argument of 5000 characters", [](e2e::Issue& i) { i.RemoveIntroPictures(); }, {"-" + std::string(4999, 'i')},
         "", {}, 1, "", "", -1},
        {"word that names no issue", nullptr, {"nointro", "no-such-issue"}, "", {}, 0, "", "", 1},
        {"path that names no issue", nullptr, {"no/such/issue.dat", "nointro"}, "", {}, 0, "", "", 1},
        {"switch among 60 other arguments", [](e2e::Issue& i) { i.RemoveIntroPictures(); },
         [] {
             std::vector<std::string> a(60, "-x");
             a[31] = "-I";
             return a;
         }(),
         "", {}, 0, "", "", 1},
        // Machine settings and scripts that are wrong stop the run with status 2 and a message.
        {"script with a wait of 0", nullptr, noIntro, "wait 0\n", {}, 2, "", "script:", -1},
        {"unknown video BIOS", nullptr, noIntro, "", {{"JQ_VBE", "3.0"}}, 2, "", "JQ_VBE", -1},
    };
    for (const ReaderRow& row : rows) {
        SCOPED_TRACE(row.what);
        e2e::Issue issue;
        if (row.damage) row.damage(issue);
        const std::string shot = issue.dir() + "/last.png";
        e2e::RunResult r = e2e::RunReader(issue, kStart + row.script + "shot " + shot + "\n" + kQuit, row.args, row.env);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        if (!row.out.empty()) {
            EXPECT_NE(r.out.find(row.out), std::string::npos) << r.out;
        }
        if (!row.err.empty()) {
            EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
        }
        if (row.panel >= 0) {
            e2e::Shot s;
            ASSERT_TRUE(s.Load(shot));
            EXPECT_EQ(e2e::ReadMainScreen(s).panel, row.panel == 1);
        }
    }
}

// jqtool on damaged input: one line on standard error and status 1, nothing written outside
// the paths it was given.
// A BDF font of one character 'A' whose lines between STARTCHAR and BITMAP are `metrics`.
std::string Bdf(const std::string& metrics) {
    return "STARTFONT 2.1\nFONTBOUNDINGBOX 1 1 0 0\nSTARTCHAR A\nENCODING 65\n" + metrics +
           "\nBITMAP\n80\nENDCHAR\nENDFONT\n";
}

struct ToolRow {
    const char* what;
    std::string file;   // written to bad.bin first
    std::string args;   // after the executable; bad.bin and out/ are in the current folder
    int status;
};

TEST(ToolTable, EachDamagedFileIsRefusedWithOneLine) {
    std::string evil;
    {
        Bytes a = {1, 0, 0, 0};
        std::string name = "../evil.txt";
        for (size_t k = 0; k < 12; k++) a.push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
        for (int v : {0, 2, 0}) {
            for (int k = 0; k < 4; k++) a.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
        a.push_back('h');
        a.push_back('i');
        evil.assign(a.begin(), a.end());
    }
    const ToolRow rows[] = {
        {"unknown command", "", "frobnicate", 1},
        {"list of an archive of three bytes", "abc", "list bad.bin", 1},
        {"list of an archive with a negative count", std::string("\xff\xff\xff\xff", 4), "list bad.bin", 1},
        {"unpack of an entry named outside the folder", evil, "unpack bad.bin out", 1},
        {"dump of an empty document", "", "dump bad.bin", 1},
        {"btm2png of a picture shorter than its header", std::string("\x10\x00\x10\x00\x01\x02", 6),
         "btm2png bad.bin out/x.png", 1},
        // Metrics whose sums would overflow: refused with their line, under UBSan as everywhere.
        {"BDF glyph offset of 2^31 - 1 up", Bdf("BBX 1 1 0 2147483647"), "font bad.bin out/f", 1},
        {"BDF glyph offset of 2^31 - 1 right, with a shadow", Bdf("BBX 1 1 2147483647 0"), "font bad.bin out/f --shadow", 1},
        {"BDF advance of 2^31 - 1, bold", Bdf("DWIDTH 2147483647 0\nBBX 1 1 0 0"), "font bad.bin out/f --bold", 1},
        {"BDF advance of 2^31 - 1, with a shadow", Bdf("DWIDTH 2147483647 0\nBBX 1 1 0 0"), "font bad.bin out/f --shadow", 1},
    };
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ScratchFolder scratch("jqbadtool-");
        fs::path folder = scratch.Path();
        fs::create_directories(folder / "in" / "out");
        std::ofstream(folder / "in" / "bad.bin", std::ios::binary) << row.file;
        std::string command = "cd '" + (folder / "in").string() + "' && '" JQTOOL "' " + row.args + " >out.txt 2>err.txt";
        int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), row.status);
        std::string err = ReadText(folder / "in" / "err.txt");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(fs::exists(folder / "evil.txt"));
    }
}

}  // namespace
}  // namespace malformed
