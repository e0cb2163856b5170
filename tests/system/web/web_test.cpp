// SPDX-License-Identifier: GPL-2.0-or-later
// The reader in a web browser: the web build's site (make web) in headless Chromium, driven by
// web_check.js, against the desktop reader on the same sample issue. Skipped when the site has
// not been built, or chromium, node or python3 is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

    std::string chromium_, node_;
    std::unique_ptr<ScratchFolder> folder_;
};

// A script as a data: URL, for ?script=.
std::string DataUrl(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "data:,";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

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
        Findings web = Browser(c.name, {"page", "--query", std::string(c.query) + "&script=" + DataUrl(c.script),
                                        "--until", "jqreader.state === 'ended' || jqreader.state === 'failed'",
                                        "--files", files});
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
// link, Right and the wheel turn pages, the right button goes back, Esc Esc ends the reader.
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
    EXPECT_EQ(web["ended"], "true");
    EXPECT_EQ(web["page.status"], "0");
    EXPECT_EQ(web.console, desktop.out) << "the closing text";
}

// Without the autoplay switch the browser holds the sound back and the page says so; the first
// click starts it, and the worklet then plays the music at the mixing rate, not silent.
TEST_F(Web, SoundWaitsForTheFirstClickThenPlays) {
    Findings web = Browser("sound", {"sound"});
    EXPECT_EQ(web["before.audio.state"], "suspended");
    EXPECT_NE(web["before.notes.0"].find("first click"), std::string::npos) << web["before.notes.0"];
    ASSERT_EQ(web["running"], "true");
    EXPECT_EQ(web["page.audio.state"], "running");
    EXPECT_EQ(web.notes.find("first click"), std::string::npos) << "the note goes once the sound plays: " << web.notes;
    double rate = web.Number("rate");
    EXPECT_EQ(rate, 44100);
    EXPECT_NEAR(web.Number("playedInTwoSeconds"), 2 * rate, 2 * rate * 0.2);   // reported a block at a time
    EXPECT_GT(web.Number("peak"), 0.01) << "the music is not silent";
    EXPECT_EQ(web.Number("underruns"), 0) << "the page kept the worklet fed";
}

// What the page says when it cannot do what it should.
TEST_F(Web, PageSaysWhatWentWrong) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* state;
        const char* note;       // in the notes below the screen
        const char* message;    // in the machine's messages, or ""
    };
    const std::vector<Case> cases = {
        {"no-archive", {"--query", "issue=nothing/"}, "failed",
         "The issue's archive http://127.0.0.1:", ""},
        {"no-script", {"--query", "script=nothing.txt"}, "failed", "The script http://127.0.0.1:", ""},
        {"no-webassembly", {"--no-wasm"}, "failed", "cannot run WebAssembly", ""},
        {"bad-setting", {"--query", "vbe=3.0"}, "ended", "a setting in the address is wrong",
         "JQ_VBE: unknown value '3.0'"},
        {"no-audio", {"--no-audio", "--query", "nointro&scale=1&clock=virtual&script=" + DataUrl("wait 2\nshot setup.png\n"),
                      "--until", "!!jqreader.file('setup.png')", "--files", "setup.png"},
         "running", "No sound: this browser has no Web Audio. The reader runs without it.", ""},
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
    }
    EXPECT_NE(ReadText(Dir("web-no-archive") / "notes.txt").find("404"), std::string::npos);
    // Without an output the setup screen offers "None" alone, as the desktop's without speakers.
    RunResult desktop = Desktop("no-audio", "wait 2\nshot setup.png\nkey Esc Esc\n", {}, {});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_TRUE(SamePixels(Dir("web-no-audio") / "setup.png", Dir("desktop-no-audio") / "setup.png"));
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
    ASSERT_NE(ReadText(site / "mainmenu-2.html").find("<a href=\"live/index.html?back=../mainmenu-2.html#mainmenu.jqa/2\""),
              std::string::npos);
    ASSERT_FALSE(fs::exists(site / "live" / "issue" / "jq_ruvo.dat"));

    const std::string script = "key Return Return\nwait 30\nmouse 600 300\nwait 2\nshot main.png\n";
    RunResult desktop = Desktop("loose", script + "key Esc Esc\nwait 10\n", {"nointro"}, {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    Findings web = Browser("loose", {"page", "--path", "live/index.html", "--query",
                                     "back=../mainmenu-2.html&nointro&clock=virtual&script=" + DataUrl(script),
                                     "--until", "!!jqreader.file('main.png')", "--files", "main.png"},
                           site.string());
    EXPECT_EQ(web["reached"], "true") << web.notes << web.messages;
    EXPECT_EQ(web["page.state"], "running") << web.notes << web.messages;
    EXPECT_TRUE(SamePixels(Dir("web-loose") / "main.png", Dir("desktop-loose") / "main.png"));
    EXPECT_TRUE(web["back"].ends_with("/mainmenu-2.html")) << web["back"];
}

}  // namespace
