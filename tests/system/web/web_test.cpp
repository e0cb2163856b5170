// SPDX-License-Identifier: GPL-2.0-or-later
// The reader in a web browser: the web build's site (make web) in headless Chromium, driven by
// web_check.js, against the desktop reader on the same sample issue. Skipped when the site has
// not been built, or chromium, node or python3 is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/system/issue/issue_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::ScratchFolder;

// What a scenario of web_check.js found: result.txt's "name value" lines and the page's texts.
struct Findings {
    std::map<std::string, std::string> values;
    std::string console, messages, notes;

    std::string operator[](const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? "(missing)" : it->second;
    }
    double Number(const std::string& name) const { return std::atof((*this)[name].c_str()); }
};

Findings ReadFindings(const fs::path& dir) {
    Findings f;
    std::istringstream lines(ReadText(dir / "result.txt"));
    for (std::string line; std::getline(lines, line);) {
        size_t space = line.find(' ');
        if (space != std::string::npos) f.values[line.substr(0, space)] = line.substr(space + 1);
    }
    f.console = ReadText(dir / "console.txt");
    f.messages = ReadText(dir / "messages.txt");
    f.notes = ReadText(dir / "notes.txt");
    return f;
}

// A file by its folder and name: "web-events/event-1.png".
std::string Short(const fs::path& p) { return (p.parent_path().filename() / p.filename()).string(); }

// Two PNG files show the same RGB pixels.
::testing::AssertionResult SamePixels(const fs::path& a, const fs::path& b) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    std::vector<uint8_t> pa, pb;
    if (!testsupport::ReadPng(a.string(), 3, &wa, &ha, &pa)) return ::testing::AssertionFailure() << "cannot read " << a;
    if (!testsupport::ReadPng(b.string(), 3, &wb, &hb, &pb)) return ::testing::AssertionFailure() << "cannot read " << b;
    if (wa != wb || ha != hb)
        return ::testing::AssertionFailure() << Short(a) << " is " << wa << " x " << ha << ", " << Short(b) << " "
                                             << wb << " x " << hb;
    size_t differ = 0, first = 0;
    for (size_t k = 0; k < pa.size(); k += 3)
        if (pa[k] != pb[k] || pa[k + 1] != pb[k + 1] || pa[k + 2] != pb[k + 2]) {
            if (differ++ == 0) first = k / 3;
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Short(a) << " and " << Short(b) << ": " << differ
                                         << " pixels differ, the first at (" << first % wa << ", " << first / wa << ")";
}

// The first link to a document page on a page of the sample issue: its middle in screen pixels,
// and where it leads.
struct SampleLink {
    int x = 0, y = 0;
    std::string document;
    int page = 0;
};
void LinkOn(const std::string& document, int page, SampleLink* out) {
    issue::Document doc;
    ASSERT_TRUE(issue::ParseDocument(issue::Entry(document), &doc)) << document;
    const issue::DocPage* p = doc.Page(page);
    ASSERT_TRUE(p) << document << " page " << page;
    for (const issue::DocLink& link : p->links)
        if (link.page > 0) {
            *out = {(link.x1 + link.x2) / 2, (link.y1 + link.y2) / 2, link.name, link.page};
            return;
        }
    FAIL() << "no link to a page on " << document << " page " << page;
}

// The middle of the first link of the main menu's first page, in screen pixels.
void FirstLink(int* x, int* y) {
    issue::Document menu;
    ASSERT_TRUE(issue::ParseDocument(issue::Entry("mainmenu.jqa"), &menu));
    const issue::DocPage* first = menu.Page(1);
    ASSERT_TRUE(first && !first->links.empty());
    const issue::DocLink& link = first->links.front();
    *x = (link.x1 + link.x2) / 2;
    *y = (link.y1 + link.y2) / 2;
}

// A box of result.txt ("layout.screen": left, top, right, bottom) as numbers.
struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Meets(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};
Rect RectOf(const std::map<std::string, std::string>& values, const std::string& name) {
    Rect r;
    auto at = [&](int k) { auto it = values.find(name + "." + std::to_string(k)); return it == values.end() ? -1e9 : std::atof(it->second.c_str()); };
    return {at(0), at(1), at(2), at(3)};
}

class Web : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(WEB_SITE) / "index.html")) GTEST_SKIP() << "no web build in " << WEB_SITE << " (make web)";
        chromium_ = testsupport::FindProgram({"chromium", "chromium-browser"});
        node_ = testsupport::FindProgram({"node", "nodejs"});
        if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
        if (node_.empty()) GTEST_SKIP() << "node is not installed";
        if (testsupport::FindProgram({"python3"}).empty()) GTEST_SKIP() << "python3 is not installed";
        folder_ = std::make_unique<ScratchFolder>("jqweb-");
        ASSERT_TRUE(folder_->Made());
    }

    // Runs a scenario of web_check.js on a site into a folder of its own; its findings.
    Findings Browser(const std::string& name, const std::vector<std::string>& args, const std::string& site = WEB_SITE) {
        fs::path out = folder_->Path() / ("web-" + name);
        std::vector<std::string> all = {WEB_CHECK, "--chromium", chromium_, "--site", site, "--out", out.string()};
        all.insert(all.end(), args.begin(), args.end());
        RunResult run = RunProgram(node_, all, folder_->Str(), {}, {});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return ReadFindings(out);
    }

    // The desktop reader, headless, on the sample issue in a folder of its own; `script` goes
    // beside the archive, and so do its shots.
    RunResult Desktop(const std::string& name, const std::string& script, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
        fs::path dir = folder_->Path() / ("desktop-" + name);
        fs::create_directories(dir);
        fs::copy_file(ISSUE_ARCHIVE, dir / "jq_ruvo.dat");
        std::ofstream(dir / "script.txt") << script;
        std::map<std::string, std::string> all = {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", (dir / "script.txt").string()}};
        all.insert(env.begin(), env.end());
        return RunProgram(JQREADER_PATH, args, dir.string(),
                          {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "JQ_SCALE", "SDL_AUDIODRIVER"}, all);
    }

    fs::path Dir(const std::string& name) const { return folder_->Path() / name; }

    // A file of the test's own folder, for --put.
    std::string Put(const std::string& name, const std::string& text) {
        std::string local = name;
        std::replace(local.begin(), local.end(), '/', '-');
        fs::path file = folder_->Path() / ("put-" + local);
        std::ofstream(file, std::ios::binary) << text;
        return name + "=" + file.string();
    }

    std::string chromium_, node_;
    std::unique_ptr<ScratchFolder> folder_;
};

// The same script, with the virtual clock, gives the same screens in the browser as on the
// desktop: the setup screen, the intro's fades, the main screen, a link followed, pages turned
// by key and by click, the way back and the exit question; with both video BIOSes.
TEST_F(Web, ScriptedRunShowsTheDesktopsPixels) {
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(FirstLink(&x, &y));
    const std::string walk = "mouse " + std::to_string(x) + " " + std::to_string(y) +
                             "\nwait 2\nshot 04-main.png\n"
                             "click left\nwait 20\nshot 05-link.png\n"
                             "key Right\nwait 10\nshot 06-right.png\n"
                             "mouse 600 300\nclick left\nwait 10\nshot 07-next.png\n"
                             "click right\nwait 10\nshot 08-back.png\n"
                             "key Esc\nwait 2\nshot 09-exit.png\nkey Esc\nwait 10\n";
    struct Case {
        const char* name;
        const char* query;                 // besides the script
        std::vector<std::string> args;     // the desktop reader's
        std::map<std::string, std::string> env;
        std::string script;
        std::vector<std::string> shots;
    };
    const std::vector<Case> cases = {
        {"intro", "clock=virtual&scale=1", {}, {},
         "wait 2\nshot 01-setup.png\nscreen 01-setup.txt\nkey Return Return\n"
         "sleep 400\nshot 02-title.png\nsleep 2600\nshot 03-cover.png\nsleep 8000\n" + walk,
         {"01-setup.png", "01-setup.txt", "02-title.png", "03-cover.png"}},
        {"banked", "nointro&clock=virtual&vbe=1.2", {"nointro"}, {{"JQ_VBE", "1.2"}},
         "wait 2\nkey Return Return\nwait 30\n" + walk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shots = c.shots;
        for (const char* s : {"04-main.png", "05-link.png", "06-right.png", "07-next.png", "08-back.png", "09-exit.png"})
            shots.push_back(s);
        // The browser offers its Web Audio output first; SDL's dummy driver gives the desktop
        // the same list of devices.
        std::map<std::string, std::string> env = c.env;
        env["SDL_AUDIODRIVER"] = "dummy";
        RunResult desktop = Desktop(c.name, c.script, c.args, env);
        ASSERT_EQ(desktop.status, 0) << desktop.err;

        std::string files;
        for (const std::string& s : shots) files += (files.empty() ? "" : ",") + s;
        Findings web = Browser(c.name, {"page", "--put", Put("walk.txt", c.script), "--query",
                                        std::string(c.query) + "&script=walk.txt", "--until",
                                        "jqreader.state === 'ended' || jqreader.state === 'failed'", "--files", files});
        ASSERT_EQ(web["page.state"], "ended") << web.notes << web.messages;
        EXPECT_EQ(web["page.status"], "0");
        for (const std::string& s : shots) {
            ASSERT_EQ(web[s], "true") << s << " was not written in the browser";
            fs::path mine = Dir("web-" + std::string(c.name)) / s, theirs = Dir("desktop-" + std::string(c.name)) / s;
            if (s.ends_with(".txt"))
                EXPECT_EQ(ReadText(mine), ReadText(theirs)) << s;
            else
                EXPECT_TRUE(SamePixels(mine, theirs));
        }
        EXPECT_EQ(web.console, desktop.out) << "the closing text";
    }
}

// Real events through the DevTools protocol: Alt+Enter switches the browser's full screen on and
// off without typing a key, keys pass the setup screen, the pointer clicks a
// link, Right and the wheel turn pages, the right button goes back, Tab leaves the screen to the
// browser, Esc Esc ends the reader.
// Each still screen equals the desktop's after the same input, and with ?scale=1 the browser's
// own screenshot of a 640 x 480 window is that screen.
TEST_F(Web, RealEventsClickALinkAndTurnPages) {
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(FirstLink(&x, &y));
    std::string at = std::to_string(x) + " " + std::to_string(y);
    RunResult desktop = Desktop("events",
                                "key Return Return\nwait 60\nmouse " + at + "\nwait 5\nshot event-1.png\n"
                                "click left\nwait 30\nshot event-2.png\nkey Right\nwait 30\nshot event-3.png\n"
                                "key Down\nwait 30\nshot event-4.png\nclick right\nwait 30\nshot event-5.png\n"
                                "key Esc\nwait 2\nkey Esc\nwait 10\n",
                                {"nointro"}, {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(desktop.status, 0) << desktop.err;

    Findings web = Browser("events", {"events", "--link", std::to_string(x) + "," + std::to_string(y)});
    EXPECT_EQ(web["fullscreen"], "screen-box") << "Alt+Enter: the screen in the browser's full screen";
    EXPECT_EQ(web["windowed"], "true") << "and out of it again";
    EXPECT_TRUE(SamePixels(Dir("web-events") / "setup.png", Dir("web-events") / "setup-after.png"))
        << "the setup screen saw no Return";
    EXPECT_EQ(web["main"], "true") << "the main screen came and stood still";
    for (int k = 1; k <= 5; ++k) {
        std::string shot = "event-" + std::to_string(k) + ".png";
        EXPECT_EQ(web["still" + std::to_string(k)], "true") << shot;
        EXPECT_TRUE(SamePixels(Dir("web-events") / shot, Dir("desktop-events") / shot));
    }
    EXPECT_TRUE(SamePixels(Dir("web-events") / "page.png", Dir("web-events") / "event-1.png"));
    EXPECT_EQ(web["tabbed"], "true") << "Tab moves the focus off the screen: no keyboard trap";
    EXPECT_EQ(web["ended"], "true");
    EXPECT_EQ(web["page.status"], "0");
    EXPECT_EQ(web.console, desktop.out) << "the closing text";
}

// Without the autoplay switch: on the setup screen there is no sound yet, and nothing to say;
// the reader's Return opens the output, so the browser lets it play at once, and the worklet
// plays the music at the mixing rate, not silent. A hidden tab is not heard, and plays on when
// it is shown again, with no note about it. Where no key of the reader's came (?nosetup), the
// browser holds the sound back, and the page says so until the first click.
TEST_F(Web, TheSoundStartsWithTheReadersReturn) {
    Findings web = Browser("sound", {"sound"});
    EXPECT_EQ(web["before.audio.state"], "idle");
    EXPECT_EQ(web["before.noteCount"], "0") << web["before.notes.0"];
    ASSERT_EQ(web["running"], "true");
    EXPECT_EQ(web["notesRunning"], "0");
    double rate = web.Number("rate");
    EXPECT_EQ(rate, 44100);
    EXPECT_NEAR(web.Number("playedInTwoSeconds"), 2 * rate, 2 * rate * 0.2);   // reported a block at a time
    EXPECT_GT(web.Number("peak"), 0.01) << "the music is not silent";
    EXPECT_EQ(web.Number("underruns"), 0) << "the page kept the worklet fed";
    EXPECT_EQ(web["hidden"], "true");
    EXPECT_EQ(web["paused"], "true");
    EXPECT_LT(web.Number("playedWhileHidden"), rate * 0.2) << "a block at most, reported late";
    EXPECT_EQ(web["resumed"], "true");
    EXPECT_GT(web.Number("playedAfter"), rate * 0.5);
    EXPECT_EQ(web["notesAfter"], "") << "nothing to say about a tab shown again";
    EXPECT_EQ(web["heldBack"], "true");
    EXPECT_NE(web["heldNotes"].find("first click"), std::string::npos) << web["heldNotes"];
    EXPECT_EQ(web["clicked"], "true");
    EXPECT_EQ(web["clickedNotes"], "") << "the note goes once the sound plays";
}

// What the page says when it cannot do what it should.
TEST_F(Web, PageSaysWhatWentWrong) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* state;
        const char* note;       // in the notes below the screen
        const char* message;    // in the machine's messages, or ""
        bool alone;             // the only note: nothing about the sound beside an error
    };
    std::string index = ReadText(fs::path(WEB_SITE) / "index.html");
    const std::string meta = "<meta name=\"jqreader-origins\" content=\"\">";
    ASSERT_NE(index.find(meta), std::string::npos);
    index.replace(index.find(meta), meta.size(), "<meta name=\"jqreader-origins\" content=\"http://localhost:@PORT@\">");
    const std::vector<Case> cases = {
        {"no-archive", {"--query", "issue=nothing/"}, "failed", "The issue's archive http://127.0.0.1:", "", true},
        {"no-archive-named", {"--query", "issue=nope.dat"}, "failed", "/nope.dat cannot be fetched: 404", "", true},
        {"archive-named", {"--query", "issue=issue/jq_ruvo.dat&nointro&nosetup", "--until", "!!jqreader.place"},
         "running", "", "", false},
        {"no-script", {"--query", "script=nothing.txt"}, "failed", "The script http://127.0.0.1:", "", true},
        {"no-webassembly", {"--no-wasm"}, "failed", "cannot run WebAssembly", "", true},
        {"bad-setting", {"--query", "vbe=3.0"}, "ended", "a setting in the address is wrong",
         "JQ_VBE: unknown value '3.0'", true},
        {"bad-scale", {"--query", "scale=abc"}, "ended", "a setting in the address is wrong", "JQ_SCALE", true},
        {"no-audio", {"--no-audio", "--put", Put("setup.txt", "wait 2\nshot setup.png\n"), "--query",
                      "nointro&scale=1&clock=virtual&script=setup.txt", "--until", "!!jqreader.file('setup.png')",
                      "--files", "setup.png"},
         "running", "No sound: this browser has no Web Audio. The reader runs without it.", "", false},
        {"from-a-file", {"--file-url"}, "failed", "needs a web server", "", true},
        {"issue-elsewhere", {"--query", "issue=http://localhost:@PORT@/issue/"}, "failed",
         "The issue http://localhost:", "", true},
        {"script-elsewhere", {"--query", "script=data:,key%20Return"}, "failed",
         "The script data:,key Return is not on this site, and the reader takes ?script= only from http://127.0.0.1:", "", true},
        {"issue-listed", {"--cors", "--put", Put("index.html", index), "--query", "issue=http://localhost:@PORT@/issue/&nointro&nosetup",
                          "--until", "!!jqreader.place"},
         "running", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"page"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Findings web = Browser(c.name, args);
        EXPECT_EQ(web["reached"], "true");
        EXPECT_EQ(web["page.state"], c.state) << web.notes;
        EXPECT_NE(web.notes.find(c.note), std::string::npos) << web.notes;
        EXPECT_NE(web.messages.find(c.message), std::string::npos) << web.messages;
        if (c.alone) {
            EXPECT_EQ(web["page.noteCount"], "1") << "one note: " << web.notes;
        }
    }
    EXPECT_NE(ReadText(Dir("web-no-archive") / "notes.txt").find("404"), std::string::npos);
    EXPECT_NE(ReadText(Dir("web-from-a-file") / "notes.txt").find("\npython3 -m http.server 8000"), std::string::npos)
        << "the command on a line of its own";
    // Without an output the setup screen offers "None" alone, as the desktop's without speakers.
    RunResult desktop = Desktop("no-audio", "wait 2\nshot setup.png\nkey Esc Esc\n", {}, {});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_TRUE(SamePixels(Dir("web-no-audio") / "setup.png", Dir("desktop-no-audio") / "setup.png"));
}

// With JavaScript off the page says so where it is seen, instead of an empty screen.
TEST_F(Web, WithoutJavaScriptThePageSaysSo) {
    Findings web = Browser("no-script", {"page", "--no-script"});
    EXPECT_NE(web["noscript.text"].find("needs JavaScript"), std::string::npos) << web["noscript.text"];
    EXPECT_EQ(web["noscript.reader"], "none") << "no empty screen box above it";
    EXPECT_GE(web.Number("noscript.top"), 0);
    EXPECT_LT(web.Number("noscript.bottom"), 480) << "inside the window";
}

// jqtool export --live with the web build's reader, from the sample issue's loose files: the
// live reader beside the exported pages fetches them (files.txt), shows the desktop's main
// screen from them, and its page links back to the page it was opened from.
TEST_F(Web, ExportedSiteReadsLooseFilesLive) {
    fs::path loose = Dir("loose"), site = Dir("exported");
    RunResult unpacked = RunProgram(JQTOOL_PATH, {"unpack", ISSUE_ARCHIVE, loose.string()}, folder_->Str(), {}, {});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    RunResult exported = RunProgram(JQTOOL_PATH, {"export", loose.string(), site.string(), "--live", WEB_SITE},
                                    folder_->Str(), {}, {});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_NE(ReadText(site / "mainmenu-2.html").find("<a href=\"live/index.html?back=../mainmenu-2.html&amp;nosetup&amp;nointro#mainmenu.jqa/2\""),
              std::string::npos);
    ASSERT_FALSE(fs::exists(site / "live" / "issue" / "jq_ruvo.dat"));

    const std::string script = "key Return Return\nwait 30\nmouse 600 300\nwait 2\nshot main.png\n";
    RunResult desktop = Desktop("loose", script + "key Esc Esc\nwait 10\n", {"nointro"}, {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    Findings web = Browser("loose", {"page", "--put", Put("live/walk.txt", script), "--path", "live/index.html", "--query",
                                     "back=../mainmenu-2.html&nointro&clock=virtual&script=walk.txt",
                                     "--until", "!!jqreader.file('main.png')", "--files", "main.png"},
                           site.string());
    EXPECT_EQ(web["reached"], "true") << web.notes << web.messages;
    EXPECT_EQ(web["page.state"], "running") << web.notes << web.messages;
    EXPECT_TRUE(SamePixels(Dir("web-loose") / "main.png", Dir("desktop-loose") / "main.png"));
    EXPECT_TRUE(web["back"].ends_with("/mainmenu-2.html")) << web["back"];
}

// The screen is as large as the window lets it be, the screen's aspect kept, inside the window
// (the visual viewport on a phone), never wider than it: magnified by whole device pixels and
// smoothed for the rest where no whole multiple fits.
TEST_F(Web, TheScreenFitsTheWindow) {
    struct Case {
        const char* viewport;
        double width, height;   // the canvas on the page, CSS pixels
        const char* store;      // its pixels: the screen magnified by whole device pixels
    };
    const std::vector<Case> cases = {
        {"640,480,1", 640, 480, "640x480"},      {"1280,960,1", 1280, 960, "640x480"},
        {"1280,800,1", 1066, 800, "640x480"},    {"1366,768,1", 1024, 768, "640x480"},
        {"1920,1080,1", 1440, 1080, "1280x960"}, {"390,844,3,touch", 390, 292.33, "640x480"},
        {"844,390,3,touch", 0, 0, "1280x960"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport);
        std::string name = std::string("fit-") + c.viewport;
        std::replace(name.begin(), name.end(), ',', '-');
        Findings web = Browser(name, {"page", "--viewport", c.viewport, "--query", "nointro&nosetup",
                                      "--until", "!!jqreader.place"});
        ASSERT_EQ(web["reached"], "true");
        Rect screen = RectOf(web.values, "layout.screen");
        double width = web.Number("layout.width"), height = web.Number("layout.height");
        EXPECT_GE(screen.left, 0);
        EXPECT_GE(screen.top, 0);
        EXPECT_LE(screen.right, width);
        EXPECT_LE(screen.bottom, height);
        EXPECT_LE(web.Number("layout.scrollWidth"), width) << "nothing wider than the window";
        EXPECT_NEAR((screen.right - screen.left) * 3, (screen.bottom - screen.top) * 4, 4) << "the screen's aspect";
        if (c.width > 0) {
            EXPECT_NEAR(screen.right - screen.left, c.width, 1);
            EXPECT_NEAR(screen.bottom - screen.top, c.height, 1);
        }
        EXPECT_EQ(web["store"], c.store);
        if (web.values.count("layout.keys.0")) {
            EXPECT_FALSE(RectOf(web.values, "layout.keys").Meets(screen));
        }
    }
}

// A phone, upright and on its side, with touch alone: two taps pass the setup screen (it asks for
// Return), a tap follows a link, the key row's Down turns the page. The whole screen stays inside
// the window, and each still screen is the desktop's after the same keys and clicks, the pointer
// gone to the corner, where it covers nothing, after each touch.
TEST_F(Web, APhoneReadsByTapsAlone) {
    SampleLink link;
    ASSERT_NO_FATAL_FAILURE(LinkOn("mainmenu.jqa", 1, &link));
    const std::string at = std::to_string(link.x) + " " + std::to_string(link.y);
    RunResult desktop = Desktop("touch",
                                "wait 5\nkey Return\nwait 5\nshot touch-1.png\nkey Return\nwait 60\nmouse 618 463\n"
                                "wait 5\nshot touch-2.png\nmouse " + at + "\nwait 1\nclick left\nwait 2\nmouse 618 463\n"
                                "wait 30\nshot touch-3.png\nkey Down\nwait 30\nshot touch-4.png\nkey Esc Esc\nwait 10\n",
                                {"nointro"}, {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    for (const char* viewport : {"390,844,3,touch", "844,390,3,touch"}) {
        SCOPED_TRACE(viewport);
        std::string name = std::string("touch-") + (viewport[0] == '3' ? "upright" : "sideways");
        Findings web = Browser(name, {"touch", "--viewport", viewport, "--query", "nointro&back=index.html", "--link",
                                      std::to_string(link.x) + "," + std::to_string(link.y)});
        ASSERT_EQ(web["started"], "true") << web.notes;
        for (int k = 0; k <= 4; ++k) {
            std::string layout = "layout" + std::to_string(k);
            Rect screen = RectOf(web.values, layout + ".screen");
            EXPECT_GE(screen.left, 0) << layout;
            EXPECT_GE(screen.top, 0) << layout;
            EXPECT_LE(screen.right, web.Number(layout + ".width")) << layout;
            EXPECT_LE(screen.bottom, web.Number(layout + ".height")) << layout;
            EXPECT_LE(web.Number(layout + ".scrollWidth"), web.Number(layout + ".width")) << layout;
            EXPECT_FALSE(RectOf(web.values, layout + ".keys").Meets(screen)) << layout;
            for (int n = 0; web.values.count(layout + ".notes." + std::to_string(n) + ".0"); ++n)
                EXPECT_FALSE(RectOf(web.values, layout + ".notes." + std::to_string(n)).Meets(screen)) << layout;
            if (k == 0) continue;
            std::string shot = "touch-" + std::to_string(k) + ".png";
            EXPECT_EQ(web["still" + std::to_string(k)], "true") << shot;
            EXPECT_TRUE(SamePixels(Dir("web-" + name) / shot, Dir("desktop-touch") / shot));
        }
        EXPECT_EQ(web["place2.document"], "mainmenu.jqa");
        EXPECT_EQ(web["place3.document"], link.document);
        EXPECT_EQ(web["place3.page"], std::to_string(link.page));
        EXPECT_EQ(web["place4.page"], std::to_string(link.page + 1));
    }
}

// The address names the page being read: opened with one, the reader goes there by itself (no
// setup screen, no intro, as the address asks); each link followed is an entry of the browser's
// history, whose Back and Forward take the reader back and forth; the tab's title is the
// document's.
TEST_F(Web, TheAddressFollowsThePageAndLeadsThere) {
    SampleLink first, second;
    ASSERT_NO_FATAL_FAILURE(LinkOn("reader.jqa", 2, &first));
    ASSERT_NO_FATAL_FAILURE(LinkOn(first.document, first.page, &second));
    auto hash = [](const std::string& document, int page) { return "#" + document + "/" + std::to_string(page); };
    Findings web = Browser("history", {"history", "--query", "nointro&nosetup&scale=1", "--hash", "reader.jqa/2", "--clicks",
                                       std::to_string(first.x) + "," + std::to_string(first.y) + ";" +
                                           std::to_string(second.x) + "," + std::to_string(second.y)});
    ASSERT_EQ(web["arrived"], "true") << web.notes;
    EXPECT_EQ(web["opened.hash"], "#reader.jqa/2");
    EXPECT_EQ(web["opened.title"], "The reader - issue");
    EXPECT_EQ(web["opened.text"], "The reader, page 2 of 3") << "the page's text names the page";
    EXPECT_EQ(web["clicked1.hash"], hash(first.document, first.page));
    EXPECT_EQ(web["clicked2.hash"], hash(second.document, second.page));
    EXPECT_NE(web["clicked2.title"], web["opened.title"]) << "the title follows the document";
    EXPECT_EQ(web.Number("clicked2.length"), web.Number("opened.length") + 2) << "each page read is an entry";
    EXPECT_EQ(web["back1Reached"], "true");
    EXPECT_EQ(web["back2Reached"], "true");
    EXPECT_EQ(web["back2.hash"], "#reader.jqa/2");
    EXPECT_EQ(web["back2.place.page"], "2");
    EXPECT_EQ(web["forwardReached"], "true");
    EXPECT_EQ(web["forward.hash"], hash(first.document, first.page));
    EXPECT_EQ(web["forward.length"], web["clicked2.length"]) << "Back and Forward add no entries";
}

// Over a slow line (1.5 Mbit/s, 40 ms) the page says within a second what it is fetching and how
// much of it has come.
TEST_F(Web, ASlowLineShowsProgressAtOnce) {
    Findings web = Browser("slow", {"slow"});
    EXPECT_GE(web.Number("progressAt"), 0) << web["seen"];
    EXPECT_LT(web.Number("progressAt"), 1000) << web["seen"];
    EXPECT_NE(web["seen"].find("The program: "), std::string::npos) << web["seen"];
    EXPECT_NE(web["seen"].find("the issue: "), std::string::npos) << web["seen"];
    EXPECT_EQ(web["started"], "true") << web.notes;
}

// axe-core finds nothing wrong with the running reader: the screen has a name, the page's text
// is there for a screen reader.
TEST_F(Web, AxeFindsNoViolation) {
    Findings web = Browser("axe", {"axe"});
    ASSERT_EQ(web["main"], "true") << web.notes;
    EXPECT_EQ(web.Number("violations"), 0) << web["violation"];
    EXPECT_GT(web.Number("passes"), 10);
    EXPECT_NE(web["pageText"].find("Contents, page 1 of"), std::string::npos) << web["pageText"];
    EXPECT_NE(web["pageText"].find("The reader"), std::string::npos) << web["pageText"];
    EXPECT_NE(web["canvasName"], "");
}

// Read once, the reader and its issue are there without a network: the service worker serves
// them. A new build replaces the old one's cache.
TEST_F(Web, AnIssueReadOnceReadsOffline) {
    std::string sw = ReadText(fs::path(WEB_SITE) / "sw.js");
    size_t build = sw.find("const BUILD = '");
    ASSERT_NE(build, std::string::npos);
    sw.replace(build + 15, 16, "0123456789abcdef");
    std::string next = Put("next-sw.js", sw);
    Findings web = Browser("offline", {"offline", "--next-sw", next.substr(next.find('=') + 1)});
    ASSERT_EQ(web["started"], "true") << web.notes;
    EXPECT_EQ(web["cached"], "true") << web["cachesBefore"];
    EXPECT_EQ(web["issueCached"], "true") << "files.txt and the archive, read before the worker came";
    EXPECT_EQ(web["offlineStarted"], "true") << web.notes << web.messages;
    EXPECT_EQ(web["replaced"], "true") << web["cachesBefore"] << " -> " << web["cachesAfter"];
    EXPECT_NE(web["cachesAfter"].find("jqreader-0123456789abcdef"), std::string::npos) << web["cachesAfter"];
}

// An issue of 3,000 files is fetched a few files at a time, and read.
TEST_F(Web, AnIssueOfManyFilesIsFetchedAFewAtATime) {
    fs::path site = Dir("many");
    fs::create_directories(site / "issue" / "data");
    for (const fs::directory_entry& e : fs::directory_iterator(WEB_SITE))
        if (e.path().filename() != "issue") fs::create_symlink(e.path(), site / e.path().filename());
    fs::copy_file(ISSUE_ARCHIVE, site / "issue" / "jq_ruvo.dat");
    std::ofstream list(site / "issue" / "files.txt");
    list << "jq_ruvo.dat\n";
    for (int k = 0; k < 2999; ++k) {
        std::string name = "data/f" + std::to_string(k) + ".txt";
        std::ofstream(site / "issue" / name) << k;
        list << name << "\n";
    }
    list.close();
    Findings web = Browser("many", {"inflight", "--query", "nointro&nosetup"}, site.string());
    EXPECT_EQ(web["reached"], "true");
    EXPECT_EQ(web["page.state"], "running") << web.notes;
    EXPECT_GE(web.Number("most"), 2);
    EXPECT_LE(web.Number("most"), 7) << "files.txt itself, then six at a time";
}

}  // namespace
