// SPDX-License-Identifier: GPL-2.0-or-later
// FIFOs, devices, links and failed writes met by the built executables. Inputs are regular
// files only, refused before anything waits on them; outputs never go through a link planted at
// their name, never replace a device or a FIFO, and a write that fails leaves what was there.
// Every run is bounded by `timeout`, so a program that would wait on a FIFO fails the row (124)
// instead of hanging the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/files.h"
#include "tests/support/reader_fixture.h"
#include "tests/support/run_program.h"

namespace malformed {
namespace {

namespace fs = std::filesystem;
using testsupport::MakeFifo;
using testsupport::MakeFullDevice;
using testsupport::ReadText;
using testsupport::RunResult;

const std::string kStart = "key Return Return\nwait 5\n";
const std::string kQuit = "key Esc Esc\nwait 5\n";
const char* const kReaderSettings[] = {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "IMSSETUP", "JQ_SCALE"};

// jqtool with its arguments split at spaces, in `dir`, for at most a minute.
RunResult Tool(const std::string& dir, const std::string& args) {
    std::vector<std::string> argv = {"60", JQTOOL};
    for (size_t at = 0; at < args.size();) {
        size_t end = args.find(' ', at);
        if (end == std::string::npos) end = args.size();
        argv.push_back(args.substr(at, end - at));
        at = end + 1;
    }
    return testsupport::RunProgram("/usr/bin/timeout", argv, dir, {}, {});
}

// The reader, headless, on the issue with `script` (start and end added), for at most a minute.
RunResult Reader(const e2e::Issue& issue, const std::string& script, std::map<std::string, std::string> env = {},
                 const std::string& shell = "") {
    testsupport::WriteBytes(issue.dir() + "/run.script",
                            testsupport::Str(kStart + script + kQuit));
    env["JQ_DISPLAY"] = "headless";
    env["JQ_SCRIPT"] = issue.dir() + "/run.script";
    std::vector<std::string> unset(std::begin(kReaderSettings), std::end(kReaderSettings));
    if (!shell.empty())
        return testsupport::RunProgram("/bin/sh", {"-c", shell + "; exec /usr/bin/timeout 60 " JQREADER_PATH " nointro"},
                                       issue.dir(), unset, env);
    return testsupport::RunProgram("/usr/bin/timeout", {"60", JQREADER_PATH, "nointro"}, issue.dir(), unset, env);
}

bool IsCharDevice(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every command that reads a file, given a FIFO or a device where the file should be, or a file
// of 2 GiB (sparse: nothing of it is read): one line (doc: its error, then its summary) and
// status 1 at once, nothing written.
TEST(SpecialFiles, EveryToolInputMustBeARegularFileOfItsSize) {
    e2e::Issue issue;
    const std::string dir = issue.dir();
    ASSERT_TRUE(MakeFifo(dir + "/fifo"));
    testsupport::WriteBytes(dir + "/huge", {});
    fs::resize_file(dir + "/huge", uintmax_t(1) << 31);
    const std::string commands[] = {
        "list IN",        "unpack IN out",        "check IN",
        "dump IN",        "btm2png IN out.png",   "png2btm IN out.btm",
        "font IN out",    "doc IN out.jqa",       "pack out.dat IN",
        "render IN " + std::string(MAIN_MENU) + " 1 out.png", "export IN site",
    };
    for (const char* input : {"fifo", "/dev/zero", "huge"}) {
        for (std::string command : commands) {
            command.replace(command.find("IN"), 2, input);
            SCOPED_TRACE(command);
            RunResult r = Tool(dir, command);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(Lines(r.err), command.compare(0, 4, "doc ") == 0 ? 2 : 1) << r.err;
            for (const char* out : {"out", "out.png", "out.btm", "out.jqf", "out.jqa", "out.dat"})
                EXPECT_FALSE(fs::exists(dir + "/" + out)) << out;
            EXPECT_TRUE(!fs::exists(dir + "/site") || fs::is_empty(dir + "/site"));   // made, and left empty
            fs::remove_all(dir + "/site");
        }
    }
}

// A FIFO inside an issue folder: the tools say the resource cannot be read, the reader ends as
// for any resource it cannot fetch (status 1); a FIFO archive is no archive (loose files).
TEST(SpecialFiles, AFifoInTheIssueIsAResourceThatCannotBeRead) {
    {
        e2e::Issue issue;
        issue.Remove(FONT_WIDTH_NAMES[0]);
        ASSERT_TRUE(MakeFifo(issue.dir() + "/data/" + FONT_WIDTH_NAMES[0]));
        const std::string source = issue.dir() + "/data";
        for (const std::string& command :
             {"check " + source, "render " + source + " " + MAIN_MENU + " 1 out.png", "export " + source + " site"}) {
            SCOPED_TRACE(command);
            RunResult r = Tool(issue.dir(), command);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_FALSE(fs::exists(issue.dir() + "/out.png"));
        }
        RunResult r = Tool(issue.dir(), "check " + source);
        EXPECT_NE(r.out.find(std::string(FONT_WIDTH_NAMES[0]) + ": cannot be fetched: the file cannot be read: "
                                                                 "not a regular file"),
                  std::string::npos)
            << r.out;
        // A document whose font width file is a FIFO.
        testsupport::WriteBytes(issue.dir() + "/doc.txt", testsupport::Str("fonts: data\ntitle: T\n\nHello\n"));
        r = Tool(issue.dir(), "doc doc.txt doc.jqa");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("doc.txt:1: error: cannot read the font widths ./data/" + std::string(FONT_WIDTH_NAMES[0]) +
                             ": not a regular file"),
                  std::string::npos)
            << r.err;
    }
    {
        e2e::Issue issue;
        issue.Remove(EXIT_PICTURE);
        ASSERT_TRUE(MakeFifo(issue.dir() + "/data/" + EXIT_PICTURE));
        RunResult r = Reader(issue, "");
        EXPECT_EQ(r.status, 1) << r.err;
    }
    {
        e2e::Issue issue;
        ASSERT_TRUE(MakeFifo(issue.dir() + "/" + ARCHIVE_NAME));
        RunResult r = Reader(issue, "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(e2e::kClosingText), std::string::npos) << r.out;
    }
}

// What can stand at an output's name, and is left as it is: a link to a file elsewhere, a link
// to nothing (nothing is made where it points), a FIFO, a copy of /dev/full (made as root only).
struct Planted {
    const char* what;
    std::function<bool(const std::string& path)> plant;
    std::function<bool(const std::string& path)> intact;
};

std::vector<Planted> Plantings(const std::string& dir) {
    return {
        {"link to a file", [dir](const std::string& p) { fs::create_symlink(dir + "/victim", p); return true; },
         [dir](const std::string&) { return ReadText(dir + "/victim") == "precious"; }},
        {"dangling link", [dir](const std::string& p) { fs::create_symlink(dir + "/made", p); return true; },
         [dir](const std::string& p) { return fs::is_symlink(p) && !fs::exists(dir + "/made"); }},
        {"FIFO", [](const std::string& p) { return MakeFifo(p); }, [](const std::string& p) { return IsFifo(p); }},
        {"copy of /dev/full", [](const std::string& p) { return MakeFullDevice(p); },
         [](const std::string& p) { return IsCharDevice(p); }},
    };
}

TEST(SpecialFiles, NoToolWritesThroughWhatStandsAtItsOutput) {
    e2e::Issue issue;
    const std::string dir = issue.dir();
    testsupport::WriteBytes(dir + "/victim", testsupport::Str("precious"));
    testsupport::WriteBytes(dir + "/in.btm", e2e::PictureBytes(2, 2, 0x1234));
    testsupport::WriteBytes(dir + "/in.txt", testsupport::Str("text"));
    testsupport::WriteBytes(dir + "/doc.txt", testsupport::Str("fonts: data\ntitle: T\n\nHello\n"));
    testsupport::WriteBytes(dir + "/in.bdf", testsupport::Str("STARTFONT 2.1\nFONTBOUNDINGBOX 4 8 0 -1\nSTARTCHAR A\n"
                                                              "ENCODING 65\nDWIDTH 5 0\nBBX 4 8 0 -1\nBITMAP\n"
                                                              "F0\n90\n90\nF0\n90\n90\n90\n00\nENDCHAR\nENDFONT\n"));
    ASSERT_EQ(Tool(dir, "btm2png in.btm in.png").status, 0);
    ASSERT_EQ(Tool(dir, "pack a.dat in.txt data/" + std::string(CLOSING_TEXT)).status, 0);
    struct Row {
        std::string command;   // OUT stands for the output's path
        std::string out;       // the name planted
    } rows[] = {
        {"pack OUT in.txt", "out/x.dat"},
        {"png2btm in.png OUT", "out/x.btm"},
        {"btm2png in.btm OUT", "out/x.png"},
        {"doc doc.txt OUT", "out/x.jqa"},
        {"render data " + std::string(MAIN_MENU) + " 1 OUT", "out/x.png"},
        {"font in.bdf out/x", "out/x.jqf"},
        {"unpack a.dat out", std::string("out/") + CLOSING_TEXT},
        {"export data out", "out/index.html"},
    };
    for (const Row& row : rows) {
        for (const Planted& planted : Plantings(dir)) {
            std::string command = row.command;
            if (size_t at = command.find("OUT"); at != std::string::npos) command.replace(at, 3, row.out);
            SCOPED_TRACE(command + " over a " + planted.what);
            fs::remove_all(dir + "/out");
            fs::create_directory(dir + "/out");
            const std::string path = dir + "/" + row.out;
            if (!planted.plant(path)) {
                std::printf("skipped (needs root): %s\n", planted.what);
                continue;
            }
            RunResult r = Tool(dir, command);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("not replaced"), std::string::npos) << r.err;
            EXPECT_TRUE(planted.intact(path));
        }
    }
    // export makes its image folder inside DIR: one that is a link is refused before any page.
    fs::remove_all(dir + "/out");
    fs::create_directories(dir + "/out");
    fs::create_directory(dir + "/elsewhere");
    fs::create_directory_symlink(dir + "/elsewhere", dir + "/out/img");
    RunResult r = Tool(dir, "export data out");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(dir + "/elsewhere"));
}

// The script is a regular file of at most 4 MiB, or the run stops with status 2 before it starts.
TEST(SpecialFiles, TheScriptIsARegularFileWithinItsSize) {
    e2e::Issue issue;
    testsupport::WriteBytes(issue.dir() + "/big.script", std::vector<uint8_t>((4 << 20) + 1, '\n'));
    for (const std::string& script : {std::string("/dev/zero"), issue.dir() + "/big.script"}) {
        SCOPED_TRACE(script);
        RunResult r = testsupport::RunProgram("/usr/bin/timeout", {"60", JQREADER_PATH, "nointro"}, issue.dir(), {},
                                              {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", script}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("script: cannot read " + script + ": ", 0), 0u) << r.err;
    }
}

// The machine's own outputs: shot and screen over what stands at their path end the run with
// status 2 and leave it; a WAV that cannot be written is a wrong setting, and so is one that
// fails while it is written (here: past a file size limit), with a word and status 2.
TEST(SpecialFiles, TheMachineWritesThroughNothingAndSaysWhenAWriteFails) {
    for (const char* command : {"shot", "screen"}) {
        e2e::Issue issue;
        testsupport::WriteBytes(issue.dir() + "/victim", testsupport::Str("precious"));
        for (const Planted& planted : Plantings(issue.dir())) {
            SCOPED_TRACE(std::string(command) + " over a " + planted.what);
            const std::string path = issue.dir() + "/out.png";
            fs::remove(path);
            if (!planted.plant(path)) continue;
            RunResult r = Reader(issue, std::string(command) + " " + path + "\n");
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("cannot write " + path), std::string::npos) << r.err;
            EXPECT_TRUE(planted.intact(path));
        }
    }
    {
        e2e::Issue issue;
        testsupport::WriteBytes(issue.dir() + "/victim", testsupport::Str("precious"));
        for (const Planted& planted : Plantings(issue.dir())) {
            SCOPED_TRACE(std::string("JQ_WAV over a ") + planted.what);
            const std::string path = issue.dir() + "/out.wav";
            fs::remove(path);
            if (!planted.plant(path)) continue;
            RunResult r = Reader(issue, "", {{"JQ_WAV", path}});
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("JQ_WAV: " + path + " exists and is not a regular file"), std::string::npos) << r.err;
            EXPECT_TRUE(planted.intact(path));
        }
    }
    {
        e2e::Issue issue;
        const std::string wav = issue.dir() + "/music.wav";
        testsupport::WriteBytes(wav, testsupport::Str("old"));
        RunResult r = Reader(issue, "sleep 3000\n", {{"JQ_WAV", wav}}, "trap '' XFSZ; ulimit -f 64");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("machine: JQ_WAV: cannot write " + wav + ": File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(wav), "old");
        for (const auto& entry : fs::directory_iterator(issue.dir()))
            EXPECT_EQ(entry.path().filename().string().rfind(".jqtmp", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace malformed
