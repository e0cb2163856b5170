// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's main screen, driven by scripts: start-up, panel, links, keys, exit, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/issue_bytes.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"
#include "tests/support/run_program.h"

namespace e2e {
namespace {

using testsupport::Bytes;

// The sound kit's setup screen comes first at every start: Return twice starts.
const std::string kStart = "key Return Return\nwait 5\n";
const std::string kQuit = "key Esc Esc\nwait 5\n";

std::string ShotCmd(const Issue& issue, const std::string& name) {
    return "shot " + issue.dir() + "/" + name + ".png\n";
}

MainScreen Screen(const Issue& issue, const std::string& name) {
    Shot shot;
    EXPECT_TRUE(shot.Load(issue.dir() + "/" + name + ".png")) << name;
    return ReadMainScreen(shot);
}

bool ShotExists(const Issue& issue, const std::string& name) {
    return std::filesystem::exists(issue.dir() + "/" + name + ".png");
}

std::string Where(const MainScreen& s) {
    return std::string(1, s.title ? s.title : '?') + " " + s.counter + " " + (s.page ? s.page : '?');
}

// Quits cleanly: the closing text up to its zero byte, status 0.
void ExpectCleanEnd(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kClosingText), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not printed"), std::string::npos);
}

// With each video BIOS the machine offers: the linear frame buffer and the two bank windows.
TEST(Reader, FirstFrameShowsMainMenuPageOneAndImmediateBackChangesNothing) {
    for (const char* vbe : {"2.0", "1.2", "1.2b"}) {
        Issue issue;
        std::string script = kStart + ShotCmd(issue, "first") + "key Backspace\nwait 3\n" +
                             ShotCmd(issue, "backspace") + "click right\nwait 3\n" + ShotCmd(issue, "right") +
                             kQuit;
        RunResult r = RunReader(issue, script, {"nointro"}, {{"JQ_VBE", vbe}});
        ExpectCleanEnd(r);
        for (const char* name : {"first", "backspace", "right"}) {
            MainScreen s = Screen(issue, name);
            EXPECT_TRUE(s.panel) << vbe << " " << name;
            EXPECT_EQ(Where(s), "M 1/2 a") << vbe << " " << name;
            EXPECT_FALSE(s.exit) << vbe << " " << name;
        }
    }
}

TEST(Reader, ArchiveEntriesComeFirstAndLooseFilesFillIn) {
    Issue issue;
    issue.PutArchive({{MAIN_MENU, DocumentBytes("A", {{"q", {}}})}});
    RunResult r = RunReader(issue, kStart + ShotCmd(issue, "first") + kQuit, {"nointro"});
    ExpectCleanEnd(r);
    EXPECT_EQ(Where(Screen(issue, "first")), "A 1/1 q");
}

// Whole arguments only, A to Z in any case, through the host's command line: an argument that
// only contains a switch, a shortened one, or any other word is ignored, and one switch among
// other words turns the intro off. The intro's pictures are missing, so a run with the intro on
// ends with status 1 as soon as the intro fetches them. Each case runs in the issue's folder, and
// again from another folder with the issue named first, where files of a switch's name lie: the
// issue beside the arguments changes nothing the program makes of them.
TEST(Reader, IntroSwitches) {
    struct Case {
        std::vector<std::string> args;
        bool introOff;
    };
    const Case cases[] = {
        {{"/nointro"}, true},  {{"nointro"}, true},   {{"-i"}, true},          {{"intro_off"}, true},
        {{"-intro"}, true},    {{"/NOINTRO"}, true},  {{"/Nointro"}, true},    {{"-I"}, true},
        {{"INTRO_OFF"}, true}, {{"-InTrO"}, true},    {{"-x", "-i", "-y"}, true}, {{"-a", "-b", "nointro"}, true},
        {{"foo", "nointro", "bar"}, true}, {{"x.jqa", "/NoIntro"}, true},
        {{}, false},           {{"--nointro"}, false}, {{"-nointro"}, false},  {{"-i2"}, false},
        {{"--i"}, false},      {{"-x", "-y"}, false},  {{"nointro1"}, false},  {{"/no"}, false},
        {{"i"}, false},        {{"intro_of"}, false},  {{"foo", "bar"}, false}, {{"nointro "}, false},
    };
    testsupport::ScratchFolder elsewhere("jq-switches-");
    for (const char* file : {"nointro", "INTRO_OFF", "-i"}) testsupport::WriteBytes(elsewhere.File(file), {1});
    for (const Case& c : cases) {
        Issue issue;
        issue.RemoveIntroPictures();
        std::vector<std::string> named = c.args;
        named.insert(named.begin(), issue.dir());
        const RunResult inIssue = RunReader(issue, kStart + kQuit, c.args);
        const RunResult issueNamed =
            testsupport::RunProgram(JQREADER_PATH, named, elsewhere.Str(), {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"},
                                    {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", issue.dir() + "/run.script"}});
        for (const RunResult* r : {&inIssue, &issueNamed}) {
            std::string label = r == &inIssue ? "in the issue: " : "issue named: ";
            for (const std::string& a : c.args) label += "'" + a + "' ";
            if (c.introOff) {
                ExpectCleanEnd(*r);
            } else {
                EXPECT_EQ(r->status, 1) << label << r->err;
                EXPECT_EQ(r->out.find(kClosingText), std::string::npos) << label;
                EXPECT_NE(r->err.find("could not open jq_ruvo.dat and data\\" + std::string(INTRO_TITLE_PICTURE)),
                          std::string::npos)
                    << label << r->err;
            }
        }
    }
}

// Each pointer position with the cursor picture it must show: bounds are outside, the panel
// rows come before the links, x 319 is the left half and 320 the right.
TEST(Reader, HitTestBordersAndCursorPictures) {
    struct Case {
        int x, y;
        uint16_t cursor;
    };
    const Case cases[] = {
        {100, 180, kPreviousPointer}, {101, 180, kLinkPointer}, {199, 180, kLinkPointer},
        {200, 180, kLinkPointer},     {250, 180, kPreviousPointer}, {249, 199, kLinkPointer},
        {249, 200, kPreviousPointer}, {400, 220, kNextPointer}, {401, 220, kLinkPointer},
        {409, 220, kLinkPointer},     {410, 220, kNextPointer}, {405, 210, kNextPointer},
        {405, 211, kLinkPointer},     {405, 229, kLinkPointer}, {405, 230, kNextPointer},
        {319, 300, kPreviousPointer}, {320, 300, kNextPointer}, {12, 460, kPreviousPointer},
        {13, 460, kLinkPointer},      {130, 445, kPreviousPointer}, {130, 446, kLinkPointer},
        {143, 463, kLinkPointer}, {143, 445, kPreviousPointer},     {600, 30, kLinkPointer},  {592, 30, kNextPointer},
        {593, 45, kLinkPointer},      {593, 46, kNextPointer},  {50, 10, kLinkPointer},
        {0, 10, kPreviousPointer},    {130, 60, kPreviousPointer}, {119, 59, kLinkPointer},
        {618, 463, kNextPointer},
    };
    Issue issue;
    std::string script = kStart;
    int i = 0;
    for (const Case& c : cases) {
        script += "mouse " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 2\n" +
                  ShotCmd(issue, "c" + std::to_string(i++));
    }
    RunResult r = RunReader(issue, script + kQuit, {"nointro"});
    ExpectCleanEnd(r);
    i = 0;
    for (const Case& c : cases) {
        Shot shot;
        ASSERT_TRUE(shot.Load(issue.dir() + "/c" + std::to_string(i++) + ".png"));
        EXPECT_EQ(CursorAt(shot, c.x, c.y), c.cursor) << c.x << "," << c.y;
    }
}

// A run of clicks and keys, each followed by the document it must show.
TEST(Reader, ClicksButtonsLinksAndKeys) {
    struct Step {
        std::string input;
        std::string where;
    };
    auto click = [](int x, int y) {
        return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nclick left\n";
    };
    const Step steps[] = {
        {click(100, 180), "M 1/2 a"},    // on link 0's left bound: empty left half, page 1 stays
        {click(101, 180), "S 2/3 y"},    // link 0
        {"key Backspace\n", "M 1/2 a"},
        {click(175, 180), "S 2/3 y"},    // links 0 and 1 overlap: the earlier wins
        {"click right\n", "M 1/2 a"},
        {click(225, 180), "T 1/1 t"},    // link 1
        {"key Backspace\n", "M 1/2 a"},
        {click(60, 460), "H 1/1 h"},     // Help row over link 3
        {"key Backspace\n", "M 1/2 a"},
        {click(50, 10), "O 1/1 o"},      // the corner over link 5
        {"key Backspace\n", "M 1/2 a"},
        {click(110, 40), "T 1/1 t"},     // link 5 outside the corner
        {"key Backspace\n", "M 1/2 a"},
        {click(325, 180), "M 1/2 a"},    // a music link changes no page
        {"key Backspace\n", "M 1/2 a"},  // ... and no history
        {click(319, 300), "M 1/2 a"},    // previous on page 1
        {click(320, 300), "M 2/2 b"},
        {click(500, 300), "M 2/2 b"},    // next on the last page
        {click(319, 300), "M 1/2 a"},
        {"key Right\n", "M 2/2 b"},
        {"key Right\n", "M 2/2 b"},
        {"key Up\n", "M 1/2 a"},
        {"key Up\n", "M 1/2 a"},
        {"key Down\n", "M 2/2 b"},
        {"key Left\n", "M 1/2 a"},
        {"key Left\n", "M 1/2 a"},
        {click(560, 440), "U 1/1 u"},    // Music
        {click(300, 462), "M 1/2 a"},    // Menu
        {click(200, 418), "U 1/1 u"},    // Back row
        {click(200, 418), "M 1/2 a"},
        {click(200, 418), "M 1/2 a"},    // empty history
        {click(101, 180), "S 2/3 y"},
        {"key Left\n", "S 1/3 x"},
        {"key A Return F3 F4 PageUp PageDown Home End F1 F2 F5\nwait 15\n", "S 1/3 x"},
        {"key Right Right\nwait 3\n", "S 3/3 z"},
        {"key Backspace\n", "M 1/2 a"},  // page turns push nothing
        // A press and release with no frame between them, as a quick tap gives.
        {"mouse 101 180\ndown left\nup left\n", "S 2/3 y"},
        {"down right\nup right\n", "M 1/2 a"},
        {click(101, 180) + "wait 3\nkey Left\n", "S 1/3 x"},
        {"mouse 500 300\ndown left\nup left\ndown left\nup left\nwait 2\n", "S 3/3 z"},   // two taps
    };
    Issue issue;
    std::string script = kStart;
    int i = 0;
    for (const Step& s : steps) script += s.input + "wait 3\n" + ShotCmd(issue, "s" + std::to_string(i++));
    RunResult r = RunReader(issue, script + kQuit, {"nointro"});
    ExpectCleanEnd(r);
    i = 0;
    for (const Step& s : steps) {
        std::string name = "s" + std::to_string(i++);
        EXPECT_EQ(Where(Screen(issue, name)), s.where) << name << " after " << s.input;
    }
}

// Two keys waiting are read in two frames: the shot after the first frame shows one page
// turned, the next one both.
TEST(Reader, OneKeyPerFrame) {
    Issue issue;
    std::string script = kStart + "mouse 101 180\nclick left\nwait 3\nkey Left\nwait 3\n" +  // S 1/3
                         "key Right Right\nwait 2\n" + ShotCmd(issue, "one") + "wait 1\n" +
                         ShotCmd(issue, "two") + kQuit;
    RunResult r = RunReader(issue, script, {"nointro"});
    ExpectCleanEnd(r);
    EXPECT_EQ(Where(Screen(issue, "one")), "S 2/3 y");
    EXPECT_EQ(Where(Screen(issue, "two")), "S 3/3 z");
}

// Holding a button clicks once; a left and a right click in one frame run left, then Back.
TEST(Reader, HeldButtonsAndBothButtonsInOneFrame) {
    Issue issue;
    std::string script = kStart + "mouse 101 180\nclick left\nwait 3\nkey Left\nwait 3\n" +  // S 1/3
                         "mouse 500 300\ndown left\nwait 12\n" + ShotCmd(issue, "held") +
                         "up left\nwait 3\nclick left\nwait 3\n" + ShotCmd(issue, "again") +
                         // S 3/3 with M 1/2 in the history; Help pushes S 3/3.
                         "mouse 60 460\nclick left\nwait 3\nmouse 500 300\ndown right\nwait 12\n" +
                         ShotCmd(issue, "heldright") + "up right\nwait 3\n" +
                         // Back to M 1/2 with an empty history, then left+right in one frame.
                         "click right\nwait 3\nmouse 120 180\ndown left\ndown right\nwait 1\n"
                         "up left\nup right\nwait 3\n" + ShotCmd(issue, "both") +
                         "key Backspace\nwait 3\n" + ShotCmd(issue, "emptied") + kQuit;
    RunResult r = RunReader(issue, script, {"nointro"});
    ExpectCleanEnd(r);
    EXPECT_EQ(Where(Screen(issue, "held")), "S 2/3 y");
    EXPECT_EQ(Where(Screen(issue, "again")), "S 3/3 z");
    EXPECT_EQ(Where(Screen(issue, "heldright")), "S 3/3 z");
    EXPECT_EQ(Where(Screen(issue, "both")), "M 1/2 a");
    EXPECT_EQ(Where(Screen(issue, "emptied")), "M 1/2 a");
}

// A highlight lives for one frame at a time, and at most one shows.
TEST(Reader, HighlightsLastOneFrameAndNeverTwo) {
    Issue issue;
    std::string script = kStart + "mouse 60 460\nwait 3\n" + ShotCmd(issue, "help");
    const int frames = 5;
    script += "key Backspace\n";
    for (int i = 0; i < frames; ++i) script += "wait 1\n" + ShotCmd(issue, "bs" + std::to_string(i));
    script += "down right\n";
    for (int i = 0; i < frames; ++i) script += "wait 1\n" + ShotCmd(issue, "rc" + std::to_string(i));
    script += "up right\nmouse 560 440\nwait 3\n" + ShotCmd(issue, "music") + "mouse 300 462\nwait 3\n" +
              ShotCmd(issue, "menu") + "mouse 200 418\nwait 3\n" + ShotCmd(issue, "back") +
              "mouse 600 30\nwait 3\n" + ShotCmd(issue, "exitrow") + "mouse 50 10\nwait 3\n" +
              ShotCmd(issue, "corner") + "mouse 400 300\nwait 3\n" + ShotCmd(issue, "none");
    RunResult r = RunReader(issue, script + kQuit, {"nointro"});
    ExpectCleanEnd(r);

    MainScreen help = Screen(issue, "help");
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.back || help.music || help.menu);
    for (const char* prefix : {"bs", "rc"}) {
        int backFrames = 0;
        for (int i = 0; i < frames; ++i) {
            MainScreen s = Screen(issue, prefix + std::to_string(i));
            int shown = s.help + s.music + s.menu + s.back;
            EXPECT_EQ(shown, 1) << prefix << i;
            if (s.back) {
                ++backFrames;
                EXPECT_FALSE(s.help);
            }
        }
        EXPECT_EQ(backFrames, 1) << prefix;
    }
    struct Hover {
        const char* name;
        bool help, music, menu, back;
    };
    for (const Hover& h : {Hover{"music", false, true, false, false}, Hover{"menu", false, false, true, false},
                           Hover{"back", false, false, false, true}, Hover{"exitrow", false, false, false, false},
                           Hover{"corner", false, false, false, false}, Hover{"none", false, false, false, false}}) {
        MainScreen s = Screen(issue, h.name);
        EXPECT_EQ(s.help, h.help) << h.name;
        EXPECT_EQ(s.music, h.music) << h.name;
        EXPECT_EQ(s.menu, h.menu) << h.name;
        EXPECT_EQ(s.back, h.back) << h.name;
        EXPECT_FALSE(s.exit) << h.name;
    }
}

// The two-step exit: the second request quits within W - 1 frames of the first (W = 20 for
// Esc, 40 for the Exit row), later it starts a new confirmation.
TEST(Reader, ExitConfirmationWindows) {
    struct Case {
        bool clickFirst;
        int gap;
        bool quits;
    };
    const Case cases[] = {{false, 19, true}, {false, 20, false}, {true, 39, true}, {true, 40, false},
                          {false, 1, true},  {true, 1, true}};
    for (const Case& c : cases) {
        Issue issue;
        std::string script = kStart + "mouse 610 30\nwait 2\n";
        script += c.clickFirst ? "down left\n" : "key Esc\n";
        script += "wait " + std::to_string(c.gap) + "\n";
        script += c.clickFirst ? "key Esc\nwait 1\nup left\n" : "down left\nwait 1\nup left\n";
        script += "wait 3\n" + ShotCmd(issue, "after") + "key Esc\nwait 5\n";
        RunResult r = RunReader(issue, script, {"nointro"});
        std::string label = std::string(c.clickFirst ? "click" : "Esc") + " gap " + std::to_string(c.gap);
        ExpectCleanEnd(r);
        EXPECT_EQ(ShotExists(issue, "after"), !c.quits) << label;
        if (!c.quits && ShotExists(issue, "after")) {
            EXPECT_TRUE(Screen(issue, "after").exit) << label << ": a new confirmation shows";
        }
    }
}

// The Exit picture shows in the frame of the request and W - 2 more, then goes. A shot taken
// as a refresh begins shows the frame presented at the one before, so after an input and
// `wait k` it shows the (k - 1)-th frame, counting the frame that read the input as the first.
TEST(Reader, ExitPictureShowsForTheWindow) {
    for (bool click : {false, true}) {
        const int window = click ? 40 : 20;
        Issue issue;
        std::string script = kStart + (click ? "mouse 610 30\nwait 2\nclick left\nmouse 610 300\n"
                                             : "mouse 610 300\nwait 2\nkey Esc\n");
        script += "wait " + std::to_string(click ? window - 1 : window) + "\n" + ShotCmd(issue, "last") +
                  "wait 1\n" + ShotCmd(issue, "gone") + kQuit;
        RunResult r = RunReader(issue, script, {"nointro"});
        ExpectCleanEnd(r);
        EXPECT_TRUE(Screen(issue, "last").exit) << window;
        EXPECT_FALSE(Screen(issue, "gone").exit) << window;
    }
}

TEST(Reader, ClickOnExitRowAndEscInTheSameFrameQuit) {
    Issue issue;
    std::string script = kStart + "mouse 610 30\nwait 2\ndown left\nkey Esc\nwait 1\nup left\nwait 3\n" +
                         ShotCmd(issue, "after") + "key Esc\nwait 3\n";
    RunResult r = RunReader(issue, script, {"nointro"});
    ExpectCleanEnd(r);
    EXPECT_FALSE(ShotExists(issue, "after"));
}

// F5 stops the music, F1 and F2 start a module, a music link plays its module and leaves the
// page as it is; the mix goes to a WAV file on machine time.
TEST(Reader, MusicKeysAndMusicLinks) {
    Issue issue;
    const std::string wav = issue.dir() + "/music.wav";
    std::string script = kStart + "sleep 500\nkey F5\nsleep 1000\nkey F1\nsleep 1000\nkey F5\n" +
                         "sleep 1000\nkey F2\nsleep 1000\nkey F5\nsleep 1000\nmouse 325 180\nclick left\n" +
                         "sleep 1000\n" + ShotCmd(issue, "link") + kQuit;
    RunResult r = RunReader(issue, script, {"nointro"}, {{"JQ_WAV", wav}});
    ExpectCleanEnd(r);
    EXPECT_EQ(Where(Screen(issue, "link")), "M 1/2 a");
    Wav sound;
    ASSERT_TRUE(sound.Load(wav));
    // Spans well inside each stretch; the stretches start about 100 ms in (setup screen).
    struct Span {
        int from, to;
        bool loud;
    };
    for (const Span& s : {Span{150, 500, true}, Span{750, 1450, false}, Span{1750, 2450, true},
                          Span{2750, 3450, false}, Span{3750, 4450, true}, Span{4750, 5450, false},
                          Span{5750, 6450, true}}) {
        if (s.loud) {
            EXPECT_GT(sound.Peak(s.from, s.to), kSilence) << s.from << " ms";
        } else {
            EXPECT_LE(sound.Peak(s.from, s.to), kSilence) << s.from << " ms";
        }
    }
}

// The program prints nothing; the machine says on standard error what it could not open.
TEST(Reader, MissingResourceEndsWithStatusOneAndNoMessage) {
    for (const char* name : {EXIT_PICTURE, MAIN_MENU, FONT_WIDTH_NAMES[2], FIRST_MODULE, CLOSING_TEXT}) {
        Issue issue;
        issue.Remove(name);
        RunResult r = RunReader(issue, kStart + kQuit, {"nointro"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out.find(kClosingText), std::string::npos) << name;
        EXPECT_EQ(r.out.find("\xE2\x96\xA0"), std::string::npos) << name;
        EXPECT_EQ(r.out.find("error"), std::string::npos) << name;
        EXPECT_NE(r.err.find("machine: the program ended with status 1; it could not open jq_ruvo.dat and data\\" +
                             std::string(name) + "\nmachine: it looked in the folder " + issue.dir() + "\n"),
                  std::string::npos)
            << r.err;
    }
}

// Started in a folder that holds no issue: the same, once the sound setup has been passed.
TEST(Reader, NoIssueInTheFolder) {
    testsupport::ScratchFolder empty("jq-empty-");
    std::ofstream(empty.File("run.script")) << kStart << kQuit;
    RunResult r = testsupport::RunProgram(JQREADER_PATH, {}, empty.Str(), {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"},
                                          {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", empty.File("run.script")}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not open jq_ruvo.dat and data\\"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it looked in the folder " + empty.Str() + "\n"), std::string::npos) << r.err;
}

TEST(Reader, NoMouseDriver) {
    Issue issue;
    RunResult r = RunReader(issue, kStart + kQuit, {"nointro"}, {{"JQ_MOUSE", "none"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" * Mouse not found... fatal error!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kClosingText), std::string::npos);
    EXPECT_EQ(r.out.find("\xE2\x96\xA0"), std::string::npos);
}

// A video BIOS the display layer refuses: its message, then the archive and the sound kit are
// closed and the run ends with status 0, before any main screen.
TEST(Reader, VideoBiosRefused) {
    struct Case {
        const char* vbe;
        const char* message;
    };
    for (const Case& c : {Case{"1.1", " \xE2\x96\xA0 VESA driver too old. Please install VESA 1.2 or later.\n"},
                          Case{"none", " \xE2\x96\xA0 Can't find VESA driver. Please install VESA 1.2 or later.\n"}}) {
        Issue issue;
        RunResult r = RunReader(issue, kStart + kQuit, {"nointro"}, {{"JQ_VBE", c.vbe}});
        EXPECT_EQ(r.status, 0) << c.vbe << r.err;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.vbe << ": " << r.out;
        EXPECT_EQ(r.out.find(kClosingText), std::string::npos) << c.vbe;
    }
}

TEST(Reader, SetupScreenQuitEndsWithTheSoundKitMessage) {
    Issue issue;
    RunResult r = RunReader(issue, "key Esc Esc\nwait 5\n", {"nointro"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("IMS initialization error.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kClosingText), std::string::npos);
}

TEST(Reader, ClosingTextStopsAtTheEntryEndWithoutZeroByte) {
    Issue issue;
    const std::string text = "Closing words without an end";
    issue.Put(CLOSING_TEXT, std::vector<uint8_t>(text.begin(), text.end()));
    RunResult r = RunReader(issue, kStart + kQuit, {"nointro"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.out.size(), text.size());
    EXPECT_EQ(r.out.substr(r.out.size() - text.size()), text);
}

// The issue named on the command line is the drive, from any folder; --help and --version
// answer before the machine starts; a missing issue or two of them are refused.
TEST(Reader, CommandLineOfTheHost) {
    Issue issue;
    testsupport::ScratchFolder elsewhere("jq-elsewhere-");
    std::ofstream(elsewhere.File("run.script")) << kStart << "shot " << elsewhere.File("main.png") << "\n" << kQuit;
    auto run = [&](const std::vector<std::string>& args) {
        return testsupport::RunProgram(JQREADER_PATH, args, elsewhere.Str(), {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"},
                                       {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", elsewhere.File("run.script")}});
    };
    RunResult r = run({issue.dir(), "nointro"});
    ExpectCleanEnd(r);
    Shot shot;
    ASSERT_TRUE(shot.Load(elsewhere.File("main.png")));
    EXPECT_EQ(Where(ReadMainScreen(shot)), "M 1/2 a");

    // An argument that names nothing is the program's, which ignores it: here, in a folder that
    // holds no issue, the program ends for want of its files. One that looked like a path is
    // said not to be there, and no sample issue stands in for it.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;   // how standard output starts
        std::string err;   // a piece of standard error
        bool said;         // standard error holds err, or does not
    } cases[] = {
        {{"--help"}, 0, "usage: jqreader [ISSUE]", "", true},
        {{"nointro", "-h"}, 0, "usage: jqreader [ISSUE]", "", true},
        {{"--version"}, 0, "jqreader 0.", "", true},
        {{issue.dir(), "other", "nointro"}, 0, "", "jqreader:", false},
        {{issue.dir(), issue.dir() + "/data"}, 2, "", "one issue at a time", true},
        {{elsewhere.Str()}, 2, "", "holds no issue", true},
        {{"no-such-issue"}, 1, "", "could not open jq_ruvo.dat and data\\", true},
        {{"no-such-issue"}, 1, "", "jqreader:", false},
        {{"no/such/issue"}, 1, "", "\njqreader: no issue at 'no/such/issue': No such file or directory\n", true},
        {{"june.DAT", "nointro"}, 1, "", "\njqreader: no issue at 'june.DAT': No such file or directory\n", true},
        {{"bad\x1b]0;T\x07.dat"}, 1, "", "no issue at 'bad\\x1B]0;T\\x07.dat'", true},
    };
    for (const Case& c : cases) {
        r = run(c.args);
        std::string label;
        for (const std::string& a : c.args) label += "'" + a + "' ";
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << label << ": " << r.out;
        EXPECT_EQ(r.err.find(c.err) != std::string::npos, c.said) << label << ": " << r.err;
    }
}

// A damaged archive given as the issue: the program ends for want of its files, silent as
// always, and the host says what is wrong with the archive after the machine's two lines.
TEST(Reader, ADamagedArchiveIsNamed) {
    testsupport::ScratchFolder dir("jq-damaged-");
    std::ofstream(dir.File("run.script")) << kStart << kQuit;
    Bytes good = testsupport::BuildArchive(std::vector<testsupport::ArchiveFile>{
        {MAIN_MENU, DocumentBytes("M", {{"a", {}}}), true}, {"oskel.txt", {'b', 'y', 'e', 0}, false}});
    Bytes cut(good.begin(), good.end() - 3);
    const std::string text = "This is a text file.\n";
    struct Case {
        const char* name;
        Bytes bytes;
        const char* said;
    } cases[] = {
        {"empty.dat", {}, " is not an issue archive: it is shorter than the 4-byte entry count\n"},
        {"letter.dat", Bytes(text.begin(), text.end()), " is not an issue archive: its entry count "},
        {"cut.dat", cut, " is damaged: the stored bytes of 1 of its 2 entries do not lie inside it\n"},
    };
    for (const Case& c : cases) {
        testsupport::WriteBytes(dir.File(c.name), c.bytes);
        RunResult r = testsupport::RunProgram(JQREADER_PATH, {c.name, "nointro"}, dir.Str(),
                                              {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"},
                                              {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", dir.File("run.script")}});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find("machine: the program ended with status 1; it could not open "), std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("\njqreader: " + dir.File(c.name) + c.said), std::string::npos) << c.name << ": " << r.err;
    }
}

// What the host reads of the issue for itself (its code page, what is wrong with its archive)
// changes nothing the program does: the same screen, status and closing text. Only the
// console's UTF-8 follows the issue's code page, as a PC set to it showed the same bytes; and an
// archive that the loose files stand in for is not the host's to speak of.
TEST(Reader, WhatTheHostReadsOfTheIssueChangesNothingTheProgramDoes) {
    const std::string bye = "Bye \x9F\r\n";   // 0x9F: U+0192 in 437, U+010D in 852
    struct Case {
        const char* what;
        std::string codePage;                    // data/codepage.txt; empty: none
        bool damagedArchive;                     // every entry's LZO1X data garbled
        std::map<std::string, std::string> env;
        std::string closing;                     // how the console shows it
    } cases[] = {
        {"nothing for the host", "", false, {}, "Bye \u0192\r\n"},
        {"codepage.txt", " CP852\r\n", false, {}, "Bye \u010D\r\n"},
        {"JQ_CODEPAGE beside it", "852\n", false, {{"JQ_CODEPAGE", "437"}}, "Bye \u0192\r\n"},
        {"a damaged archive", "", true, {}, "Bye \u0192\r\n"},
        {"both", "852\n", true, {}, "Bye \u010D\r\n"},
    };
    std::string first;
    for (const Case& c : cases) {
        Issue issue;
        issue.Put(CLOSING_TEXT, Bytes(bye.begin(), bye.end() + 1));
        if (!c.codePage.empty()) issue.Put("codepage.txt", Bytes(c.codePage.begin(), c.codePage.end()));
        if (c.damagedArchive)
            testsupport::WriteBytes(issue.dir() + "/" + ARCHIVE_NAME,
                                    testsupport::BuildArchive(std::vector<testsupport::ArchiveRecord>{
                                        {MAIN_MENU, 1, 300, 8, Bytes(8, 0xEE)}, {CLOSING_TEXT, 1, 90, 4, Bytes(4, 0xEE)}}));
        RunResult r = RunReader(issue, kStart + ShotCmd(issue, "main") + kQuit, {"nointro"}, c.env);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, c.closing) << c.what;
        EXPECT_EQ(r.err.find("jqreader:"), std::string::npos) << c.what << ": " << r.err;
        const std::string shot = testsupport::ReadText(issue.dir() + "/main.png");
        if (first.empty()) first = shot;
        EXPECT_FALSE(shot.empty()) << c.what;
        EXPECT_EQ(shot, first) << c.what << ": the main screen differs";
    }
}

}  // namespace
}  // namespace e2e
