// SPDX-License-Identifier: GPL-2.0-or-later
// Hostile issue projects met by `jqtool build`: a work folder that is not the build's own, a state
// file anyone may have written, sources that lead out of the project, and names that would steer
// the terminal. Each row has its outcome; none may end with status 0 and someone's files gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace malformed {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::RunResult;

// The stream is a temporary, so it is flushed and closed when the statement ends, and a program
// run straight afterwards sees the whole text. Truncation makes the text the entire file. The
// parent folder must already exist, because opening a stream creates no folders.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Changes the first occurrence only. The text to change must be there: without that check a
// changed starter project would leave a row testing an undamaged one. ASSERT_NE returns from this
// helper alone, so the calling test is marked as failed but runs on.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << ": " << from;
    WriteText(path, text.replace(at, from.size(), to));
}

// Matches may overlap, since the search moves on by one character: "aa" is found twice in "aaa".
// For the messages counted here that makes no difference.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Every test starts from a copy of one starter project built once: its rows build in a few
// hundredths of a second each, from what the work folder keeps.
class HostileProject : public ::testing::Test {
protected:
    // googletest calls this once before the suite's first test. The project is made and then
    // built, so that the copies hold an archive and a work folder with its state as well as the
    // sources.
    static void SetUpTestSuite() {
        built_ = new testsupport::ScratchFolder("jqbadproject-");
        ASSERT_EQ(testsupport::RunProgram(JQTOOL, {"new", "x"}, built_->Str(), {}, {}).status, 0);
        RunResult r = testsupport::RunProgram(JQTOOL, {"build", "x"}, built_->Str(), {}, {});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Runs once after the last test. The pointer owns the folder, and until then every test may
    // copy from it.
    static void TearDownTestSuite() {
        delete built_;
        built_ = nullptr;
    }

    // A fresh copy of the built project in scratch/x.
    fs::path Fresh(testsupport::ScratchFolder* scratch) {
        // The recursive copy takes work/ and jq_ruvo.dat along with the sources. The folder keeps
        // the name x because the state records paths such as x/jq_ruvo.dat, relative to the folder
        // the build is started from.
        fs::copy(built_->Path() / "x", scratch->Path() / "x", fs::copy_options::recursive);
        return scratch->Path() / "x";
    }

    // Runs the tool in the folder above the project, with "build x" put before the row's own
    // arguments. {"--work", "."} thus becomes build x --work . and the dot means the scratch
    // folder that holds x. Messages name files as x/... for the same reason.
    static RunResult Build(const fs::path& dir, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"build", "x"});
        return testsupport::RunProgram(JQTOOL, args, dir.parent_path().string(), {}, {});
    }

    // Shared by all tests of the suite, which only copy from it. A test that changed it would
    // change the starting point of those after it.
    static testsupport::ScratchFolder* built_;
};

// A static member that is not inline needs this one definition outside the class. It stays null
// until SetUpTestSuite has run.
testsupport::ScratchFolder* HostileProject::built_ = nullptr;

// A work folder the build did not make, or one that would put the build over someone's files:
// refused with status 1 before anything is written or removed.
TEST_F(HostileProject, AWorkFolderOrOutThatIsNotTheBuildsOwnIsRefused) {
    // One refusal. The plant function prepares the files below root and returns extra arguments;
    // said is a part of the expected message, and kept lists the files whose bytes are compared
    // before and after the build.
    struct Row {
        const char* what;
        std::function<std::vector<std::string>(const fs::path& root)> plant;   // the arguments after DIR
        const char* said;
        std::vector<std::string> kept;   // files below root that must be as they were
    };
    // The rows come at the work folder from several sides: by --work, by an OUT whose folder
    // already has a work/, by links, by what the folder holds, and by an OUT that falls among the
    // sources.
    const std::vector<Row> rows = {
        {"--work is the project",
         [](const fs::path&) { return std::vector<std::string>{"--work", "x"}; },
         "the work folder is the project folder or holds it", {"x/docs/help.txt", "x/pictures/n_panel.png", "x/issue.txt"}},
        {"--work holds the project",
         [](const fs::path&) { return std::vector<std::string>{"--work", "."}; },
         "the work folder is the project folder or holds it", {"x/docs/help.txt"}},
        {"OUT in a home folder whose work/ is someone's",
         [](const fs::path& root) {
             // These subfolders have the names the build uses in its own work folder, but there is
             // no state.txt beside them. Familiar folder names alone must not make the folder
             // count as the build's.
             fs::create_directories(root / "home/work/docs");
             fs::create_directories(root / "home/work/pictures");
             WriteText(root / "home/work/docs/report.odt", "report");
             WriteText(root / "home/work/pictures/holiday.jpg", "holiday");
             return std::vector<std::string>{"home"};
         },
         "was not made by jqtool build", {"home/work/docs/report.odt", "home/work/pictures/holiday.jpg"}},
        {"the project ships work -> ../victim",
         [](const fs::path& root) {
             // The copied work folder has to go first, as a link cannot be created over an
             // existing name. The link's target is resolved from x/, so ../victim is the victim
             // folder beside the project. Its docs/help.jqa bears the name of a file the build
             // makes itself.
             fs::remove_all(root / "x/work");
             fs::create_directories(root / "victim/docs");
             WriteText(root / "victim/docs/help.jqa", "mine");
             fs::create_directory_symlink("../victim", root / "x/work");
             return std::vector<std::string>{};
         },
         "the work folder is a link", {"victim/docs/help.jqa"}},
        {"the work folder's docs/ is a link",
         [](const fs::path& root) {
             // Only docs/ is replaced here, so the work folder keeps its genuine state.txt and the
             // link one level down has to be noticed by itself. That level is why the target needs
             // two steps up: from x/work, ../../victim is root/victim.
             fs::remove_all(root / "x/work/docs");
             fs::create_directories(root / "victim");
             WriteText(root / "victim/help.jqa", "mine");
             fs::create_directory_symlink("../../victim", root / "x/work/docs");
             return std::vector<std::string>{};
         },
         "cannot make the work folder", {"victim/help.jqa"}},
        {"a state.txt that is no build's",
         [](const fs::path& root) {
             // Here a state.txt is present but does not hold a state. The row shows that the
             // file's mere existence does not prove whose folder it is.
             fs::remove_all(root / "x/work");
             fs::create_directories(root / "x/work/docs");
             WriteText(root / "x/work/state.txt", "my notes");
             WriteText(root / "x/work/docs/help.jqa", "mine");
             return std::vector<std::string>{};
         },
         "was not made by jqtool build", {"x/work/state.txt", "x/work/docs/help.jqa"}},
        {"the manifest takes pictures from the work folder itself",
         [](const fs::path& root) {
             // The build's own output folder becomes a source folder by way of the manifest. The
             // n_panel.btm checked afterwards is a file that an earlier build made there.
             Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\npictures: work\n");
             return std::vector<std::string>{};
         },
         "holds the build's own files where the manifest has sources", {"x/work/pictures/n_panel.btm"}},
        {"the work folder is a file",
         [](const fs::path& root) {
             // The folder is removed so that a plain file can take its name; the refusal must
             // leave that file as it is.
             fs::remove_all(root / "x/work");
             WriteText(root / "x/work", "a file");
             return std::vector<std::string>{};
         },
         "the work folder is not a folder", {"x/work"}},
        {"OUT is a document's source",
         [](const fs::path&) { return std::vector<std::string>{"x/docs/help.txt"}; },
         "is the project's source folder", {"x/docs/help.txt"}},
        {"OUT is the manifest",
         [](const fs::path&) { return std::vector<std::string>{"x/issue.txt"}; },
         "is the project's source", {"x/issue.txt"}},
        {"OUT is new in the pictures' folder",
         [](const fs::path&) { return std::vector<std::string>{"x/pictures/issue.dat"}; },
         "is the project's source folder", {"x/pictures/n_panel.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ScratchFolder scratch("jqbadproject-");
        const fs::path dir = Fresh(&scratch), root = scratch.Path();
        // Read before anything is planted, so the comparison at the end is with the archive of the
        // starter project.
        const std::string archive = ReadText(dir / "jq_ruvo.dat");
        std::vector<std::string> args = row.plant(root);
        std::vector<std::string> before;
        // Must come after the planting, which creates some of these files, and before the build,
        // which might alter them.
        for (const std::string& file : row.kept) before.push_back(ReadText(root / file));
        // With a source changed, a build that failed to refuse would have a document to make and
        // an archive to write. On an untouched project it could find everything up to date, and
        // the checks below would pass for the wrong reason.
        Replace(dir / "docs/music.txt", "{2}Music{1}", "{2}The music{1}");   // something to do
        RunResult r = Build(dir, args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        for (size_t k = 0; k < row.kept.size(); k++) EXPECT_EQ(ReadText(root / row.kept[k]), before[k]) << row.kept[k];
        EXPECT_EQ(ReadText(dir / "jq_ruvo.dat"), archive);
        // Matters for the two rows that link to victim: a state written through the link would
        // show up here. In the other rows there is no such folder and the check holds by itself.
        EXPECT_FALSE(fs::exists(root / "victim/state.txt"));
    }
}

// In its own work folder the build removes what it made for sources that went, and nothing else.
TEST_F(HostileProject, ABuildRemovesOnlyWhatItsStateSaysItMade) {
    testsupport::ScratchFolder scratch("jqbadproject-");
    const fs::path dir = Fresh(&scratch);
    // Files of someone else's in each part of the work folder, some with the endings of the
    // build's own products. They are added after the state was written, so no step in it names
    // them.
    const char* const theirs[] = {"work/docs/notes.txt", "work/pictures/old.btm", "work/packed/help.jqa.bak", "work/extra"};
    for (const char* file : theirs) WriteText(dir / file, "mine");
    fs::remove(dir / "docs/article.txt");
    fs::remove(dir / "pictures/a_frame.png");
    // Both menu lines that link to article.jqa go with the document, the second of them pointing
    // at an anchor inside it. The test needs a build that succeeds without the article, not one
    // that meets links to a missing document.
    Replace(dir / "docs/mainmenu.txt", "[{3}A first article{1}](article.jqa) - paragraphs, a picture, links.\\\n", "");
    Replace(dir / "docs/mainmenu.txt", "[{3}Tables{1}](article.jqa#tables) - a link to an anchor, which follows the text.\\\n", "");
    RunResult r = Build(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each removed source had two products: one in work/docs or work/pictures, and one of the same
    // name in work/packed. All four have to go.
    for (const char* made : {"work/docs/article.jqa", "work/pictures/a_frame.btm", "work/packed/article.jqa",
                             "work/packed/a_frame.btm"})
        EXPECT_FALSE(fs::exists(dir / made)) << made;
    for (const char* file : theirs) EXPECT_EQ(ReadText(dir / file), "mine") << file;
}

// The state is outside input: whatever a line holds, the build says once that it cannot use the
// state, makes everything anew and ends as a build from nothing would; the next build uses the
// state it wrote. Another jqtool's state is no fault: its steps still say what it made.
TEST_F(HostileProject, AStateOutOfFormIsDroppedWithOneLine) {
    // The tab after the name makes the search match the whole name, and it leaves the end of the
    // match at the first character of the step's hash, which the row with a short hash relies on.
    const std::string step = "step\tfonts/font1.jqf\t";
    // Puts add directly below the line that contains the given text, which makes a '+' line belong
    // to that step. With "a\nb\n", the line "a" and "+\n" added, the newline is at 1, the
    // insertion at 2, and the result is "a\n+\nb\n". The line must exist: npos + 1 wraps to 0,
    // which would put the addition in front of everything.
    auto after = [](const std::string& text, const std::string& line, const std::string& add) {
        size_t at = text.find(line);
        at = text.find('\n', at) + 1;
        return text.substr(0, at) + add + text.substr(at);
    };
    // The mutate function receives the genuine state and returns the one to be planted. The last
    // two rows expect no message, as a state of another jqtool or format is set aside without
    // complaint.
    struct Row {
        const char* what;
        std::function<std::string(const std::string&)> mutate;
        bool said;   // the one line about the state
    };
    const std::vector<Row> rows = {
        {"'+' alone after a step", [&](const std::string& s) { return after(s, step, "+\n"); }, true},
        {"a flaw of kind -1", [&](const std::string& s) { return after(s, step, "+\tflaw\t-1\t65\t65\n"); }, true},
        {"a flaw of kind 3", [&](const std::string& s) { return after(s, step, "+\tflaw\t3\t65\t65\n"); }, true},
        {"a flaw of byte 256", [&](const std::string& s) { return after(s, step, "+\tflaw\t0\t256\t65\n"); }, true},
        {"an anchor on page 0",
         [&](const std::string& s) { return after(s, "step\tdocs/help.jqa\t", "+\tanchor\tx\t0\n"); }, true},
        {"a link with a word for an offset",
         [&](const std::string& s) { return after(s, "step\tdocs/help.jqa\t", "+\tlink\ta.jqa\tx\t1\t1\tten\n"); }, true},
        {"a warning with an unknown escape",
         [&](const std::string& s) { return after(s, "step\tdocs/help.jqa\t", "+\twarning\tdocs/help.txt\t1\t1\tcovers-text\tbad \\q\n"); }, true},
        {"a kept line of a kind the step does not keep",
         [&](const std::string& s) { return after(s, "step\tpictures/n_panel.btm\t", "+\tanchor\tx\t1\n"); }, true},
        {"a step outside the work folder",
         [](const std::string& s) { return s + "step\t../../victim.txt\t0000000000000000\t0000000000000000\t1\t1\n"; }, true},
        {"a step in a folder of the work folder's that is not one of its own",
         [](const std::string& s) { return s + "step\tdocs/../../victim.txt\t0000000000000000\t0000000000000000\t1\t1\n"; },
         true},
        {"a step twice", [&](const std::string& s) {
             // Copies the step's line with its newline to the end of the state. Both lines are
             // well formed by themselves; only the repetition is wrong.
             size_t at = s.find(step), end = s.find('\n', at);
             return s + s.substr(at, end - at + 1);
         }, true},
        {"a hash of fifteen digits", [&](const std::string& s) {
             // Drops the first digit of the step's first hash, leaving 15 of 16, while every tab
             // and later field stays in place.
             size_t at = s.find(step) + step.size();
             return s.substr(0, at) + s.substr(at + 1);
         }, true},
        {"a file's size that is no number", [](const std::string& s) {
             // Finds the start of the first file line, then its second tab, behind which the size
             // stands. Text up to that tab and from the third one on is kept, so
             // "file\tP\t120\t99" becomes "file\tP\tbig\t99".
             size_t at = s.find("\nfile\t") + 1, tab = s.find('\t', s.find('\t', at) + 1);
             return s.substr(0, tab + 1) + "big" + s.substr(s.find('\t', tab + 1));
         }, true},
        {"a NUL inside a path", [](const std::string& s) {
             // The searched text has six characters, so adding seven puts the NUL behind the first
             // character of the path. The byte is built with a count because a plain "\0" literal
             // would convert to an empty string.
             size_t at = s.find("\nfile\t") + 7;
             return s.substr(0, at) + std::string(1, '\0') + s.substr(at);
         }, true},
        {"an unknown line", [](const std::string& s) { return s + "frobnicate\t1\n"; }, true},
        {"a last line cut inside its key", [](const std::string& s) {
             // Adding 6 skips to the last step's path, and the search finds the tab behind it. A
             // length of that position plus 9 keeps the tab and eight characters of the key, with
             // no newline after them.
             return s.substr(0, s.find('\t', s.rfind("\nstep\t") + 6) + 9);
         }, true},
        {"a line of 17 MiB", [&](const std::string& s) {
             // 17 << 20 is 17825792 letters in an otherwise ordinary warning, so it is the length
             // alone that puts the line out of form.
             return after(s, step, "+\twarning\tissue.txt\t1\t0\tfont-note\t" + std::string(17 << 20, 'x') + "\n");
         }, true},
        {"bytes that are no text", [](const std::string& s) {
             // The genuine first line is kept, so the state is recognised and the trouble begins
             // in the lines after it.
             return s.substr(0, s.find('\n') + 1) + std::string("\x01\xff\x7f\x80\n\t\t\n", 8);
         }, true},
        {"another jqtool's", [](const std::string& s) { return "jqbuild\t2\tanother" + s.substr(s.find('\n')); }, false},
        {"the last format's", [](const std::string& s) {
             // The genuine first line is cut off and replaced by one of format 1, whose step has
             // two hashes and no further fields. The step names docs/gone.jqa, the file planted
             // below, so the build can learn from this older state that the file was its own
             // product.
             return "jqbuild\t1\tanother\nstep\tdocs/gone.jqa\t0000000000000000\t0000000000000000\n+\t3\n" +
                    s.substr(s.find('\n') + 1);
         }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ScratchFolder scratch("jqbadproject-");
        const fs::path dir = Fresh(&scratch);
        // The target of the row with ../../victim.txt: from x/work two steps up lead to the
        // scratch folder. If the build took that step for its own, it could remove or overwrite
        // this file.
        WriteText(scratch.Path() / "victim.txt", "precious");
        WriteText(dir / "work/docs/gone.jqa", "made by the last format's build");
        const std::string good = ReadText(dir / "work/state.txt");
        WriteText(dir / "work/state.txt", row.mutate(good));
        RunResult r = Build(dir);
        EXPECT_EQ(r.status, 0) << r.err;
        // Exactly one line, however many lines of the state are unusable. The text shown on
        // failure is cut, since a row may carry a line of 17 MiB.
        EXPECT_EQ(Count(r.err, "the build's state cannot be used"), row.said ? 1u : 0u) << r.err.substr(0, 2000);
        // Made anew, every output the same bytes as before: nothing is written. The line about the
        // state is the one warning.
        EXPECT_EQ(r.out, row.said ? "x/jq_ruvo.dat: up to date (34 entries; 1 warning)\n" : "x/jq_ruvo.dat: up to date (34 entries)\n");
        EXPECT_EQ(ReadText(scratch.Path() / "victim.txt"), "precious");
        // The second run shows that the planted state was replaced: had it been left in place, its
        // message would appear again here.
        RunResult again = Build(dir);
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(again.out, "x/jq_ruvo.dat: up to date (34 entries)\n");
        // The conversion to std::string compares the characters; two const char pointers would be
        // compared as addresses. The text must stay the same as the row's title.
        if (std::string(row.what) == "the last format's") {
            EXPECT_FALSE(fs::exists(dir / "work/docs/gone.jqa"));   // its build made it
        }
    }
}

// An archive swapped for another of the same size, with a state that says it saw that very file
// (its size and time), is not "up to date": its bytes are read, and the build's own archive is
// written over it.
TEST_F(HostileProject, ASwappedArchiveIsNotUpToDate) {
    testsupport::ScratchFolder scratch("jqbadproject-");
    const fs::path dir = Fresh(&scratch), out = dir / "jq_ruvo.dat";
    const std::string made = ReadText(out);
    std::string swapped = made;
    // XOR with 0x55 flips four bits of the middle byte, so that byte is certain to differ while
    // the size stays the same.
    swapped[swapped.size() / 2] ^= 0x55;
    WriteText(out, swapped);
    // Access and modification time, each 1000000000 seconds and 0 nanoseconds. The state holds the
    // time in nanoseconds, which makes it 1000000000 times 1000000000, the 1 with eighteen zeros
    // written below.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Has to follow the writing of the swapped bytes, which would otherwise set the time anew.
    ASSERT_EQ(utimensat(AT_FDCWD, out.c_str(), old, 0), 0);
    std::string state = ReadText(dir / "work/state.txt"), line = "\nfile\tx/jq_ruvo.dat\t";
    // Replaces the size and time fields and leaves what follows them. The inner search finds the
    // tab after the size, the outer one the tab after the time: in "120\t77\tH" these are at 3 and
    // 6, so six characters are replaced and "\tH" remains.
    if (size_t at = state.find(line); at != std::string::npos)
        state.replace(at + line.size(), state.find('\t', state.find('\t', at + line.size()) + 1) - at - line.size(),
                      std::to_string(swapped.size()) + "\t1000000000000000000");
    WriteText(dir / "work/state.txt", state);
    RunResult r = Build(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("checked clean"), std::string::npos) << r.out;
    // The result must equal the first build's archive byte for byte, which the swapped one cannot.
    EXPECT_EQ(ReadText(out), made);
}

// A source is a file inside the project: the manifest names no absolute path and no way out
// with '..', and a link in a source folder (or the folder itself, or the closing text) leads to
// a file inside it. Each is an error where it is written; nothing is packed.
TEST_F(HostileProject, SourcesLieInsideTheProject) {
    // The plant function only changes files here, as every row runs the same plain build. The
    // expected text begins with the file's name, so the place of the error is checked together
    // with its wording.
    struct Row {
        const char* what;
        std::function<void(const fs::path& root)> plant;
        std::string said;   // the error line, from its FILE
    };
    const std::vector<Row> rows = {
        {"closing: /etc/passwd",
         [](const fs::path& root) { Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\nclosing: /etc/passwd\n"); },
         "x/issue.txt:3:10: error: '/etc/passwd' is an absolute path"},
        {"closing: ../secret.txt",
         [](const fs::path& root) { Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\nclosing: ../secret.txt\n"); },
         "x/issue.txt:3:10: error: '../secret.txt' leads out of its folder with '..'"},
        {"music: tunes/../../elsewhere",
         [](const fs::path& root) { Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\nmusic: tunes/../../elsewhere\n"); },
         "x/issue.txt:3:8: error: 'tunes/../../elsewhere' leads out of its folder with '..'"},
        {"a font by its absolute path",
         [](const fs::path& root) {
             Replace(root / "x/issue.txt", "font1: DejaVuSans.ttf", "font1: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
         },
         "x/issue.txt:7:8: error: '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf' is an absolute path"},
        {"pictures: $WORK/docs",
         [](const fs::path& root) { Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\npictures: $WORK/docs\n"); },
         "x/issue.txt:3:11: error: '$WORK/docs' is the build's own 'docs'"},
        {"music/zz.xm -> a file outside",
         [](const fs::path& root) { fs::create_symlink(root / "secret.txt", root / "x/music/zz.xm"); },
         "x/music/zz.xm: error: is a link to a file outside the project"},
        {"pictures/zz.btm -> a file outside",
         [](const fs::path& root) { fs::create_symlink("../../secret.txt", root / "x/pictures/zz.btm"); },
         "x/pictures/zz.btm: error: is a link to a file outside the project"},
        {"docs/zz.txt -> a file outside",
         [](const fs::path& root) { fs::create_symlink(root / "secret.txt", root / "x/docs/zz.txt"); },
         "x/docs/zz.txt: error: is a link to a file outside the project"},
        {"closing.txt -> a file outside",
         [](const fs::path& root) {
             // The real closing text has to make way first, because a link cannot be created where
             // a file already stands.
             fs::remove(root / "x/closing.txt");
             fs::create_symlink(root / "secret.txt", root / "x/closing.txt");
         },
         "x/closing.txt: error: leads outside the project through a link"},
        {"music/ -> a folder outside",
         [](const fs::path& root) {
             fs::create_directory(root / "elsewhere");
             // The folder outside receives the same tunes, so the link leads to usable files and
             // their location is the only thing to object to.
             fs::copy(root / "x/music", root / "elsewhere");
             fs::remove_all(root / "x/music");
             fs::create_directory_symlink(root / "elsewhere", root / "x/music");
         },
         "x/music: error: leads outside the project through a link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ScratchFolder scratch("jqbadproject-");
        const fs::path dir = Fresh(&scratch);
        // Written before the planting, so that the links lead to a file that exists. A dangling
        // link could be refused for a different reason.
        WriteText(scratch.Path() / "secret.txt", "the secret");
        const std::string archive = ReadText(dir / "jq_ruvo.dat");
        row.plant(scratch.Path());
        RunResult r = Build(dir);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(dir / "jq_ruvo.dat"), archive);
        EXPECT_EQ(ReadText(dir / "jq_ruvo.dat").find("the secret"), std::string::npos);
    }
    // A link that stays inside the project is a source like any other.
    testsupport::ScratchFolder scratch("jqbadproject-");
    const fs::path dir = Fresh(&scratch);
    // A relative target is resolved from the folder of the link, so this leads to music/music1.xm.
    // The link counts as an entry of its own: the starter project's 34 and this one make 35.
    fs::create_symlink("music1.xm", dir / "music/again.xm");
    RunResult r = Build(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("35 entries"), std::string::npos) << r.out;
}

// What the build prints of names and texts from outside (manifest keys, file names, warnings kept
// in the state, pack's file names) shows controls as \xNN, and a name is cut to a bounded length.
TEST_F(HostileProject, NoNameFromOutsideSteersTheTerminal) {
    // Unlike in the other tests, the plant function returns the whole command line, because one
    // row runs pack instead of build.
    struct Row {
        const char* what;
        std::function<std::vector<std::string>(const fs::path& root)> plant;   // the command line
        std::string said;
    };
    const std::vector<Row> rows = {
        {"a manifest key with a terminal escape",
         [](const fs::path& root) {
             Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\nx\x1b]0;TITLE\x07: 1\n");
             return std::vector<std::string>{"build", "x"};
         },
         "x/issue.txt:3:1: error: unknown key 'x\\x1B]0;TITLE\\x07'"},
        {"a manifest key of 12 MB",
         [](const fs::path& root) {
             // 12 << 20 is 12582912 letters. The expected text covers only the beginning of the
             // name; that the rest is cut is checked by the longest line below.
             Replace(root / "x/issue.txt", "codepage: 437\n", "codepage: 437\n" + std::string(12 << 20, 'k') + ": 1\n");
             return std::vector<std::string>{"build", "x"};
         },
         "x/issue.txt:3:1: error: unknown key 'kkkk"},
        {"a NUL inside a value",
         [](const fs::path& root) {
             // The length is given because a string built from the bare literal would end at the
             // NUL. It is 14 for the first line, 8 for "docs: do", then the NUL, "cs" and the
             // newline, 26 together. The NUL is the ninth character of its line, hence 3:9.
             Replace(root / "x/issue.txt", "codepage: 437\n", std::string("codepage: 437\ndocs: do\0cs\n", 26));
             return std::vector<std::string>{"build", "x"};
         },
         "x/issue.txt:3:9: error: a NUL byte (\\x00)"},
        {"a manifest in UTF-16",
         [](const fs::path& root) {
             // The bytes FF FE mark little-endian UTF-16, and each character of the manifest is
             // followed by a zero byte, which is its encoding for ASCII text.
             std::string text = ReadText(root / "x/issue.txt"), wide = "\xff\xfe";
             for (char c : text) wide += std::string{c, '\0'};
             WriteText(root / "x/issue.txt", wide);
             return std::vector<std::string>{"build", "x"};
         },
         "x/issue.txt: error: the manifest is in UTF-16"},
        {"a document's file name with a terminal escape",
         [](const fs::path& root) {
             WriteText(root / "x/docs/a\x1b[2Jb.txt", "title: T\n\nText.\n");
             return std::vector<std::string>{"build", "x"};
         },
         "x/docs/a\\x1B[2Jb.txt: error: its entry name 'a\\x1B[2Jb.jqa'"},
        {"a warning kept in the state with a terminal escape",
         [](const fs::path& root) {
             std::string state = ReadText(root / "x/work/state.txt");
             size_t at = state.find("\n", state.find("step\tdocs/help.jqa\t")) + 1;
             // The warning is placed below the step of docs/help.jqa with fields for file, line,
             // column, kind and text. The source itself is unchanged, so the build repeats the
             // warning it finds in the state, and the raw escape must be turned into text at that
             // point.
             WriteText(root / "x/work/state.txt", state.insert(at, "+\twarning\tx/docs/help.txt\t3\t1\tcovers-text\tbeware\x1b]0;T\x07\n"));
             return std::vector<std::string>{"build", "x"};
         },
         "x/docs/help.txt:3:1: warning: beware\\x1B]0;T\\x07 [covers-text]"},
        {"pack of a file whose name has a terminal escape",
         [](const fs::path& root) {
             WriteText(root / "x/a\x1b]0;T\x07", "x");
             return std::vector<std::string>{"pack", "out.dat", "x/a\x1b]0;T\x07"};
         },
         "'a\\x1B]0;T\\x07' is not a plain file name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ScratchFolder scratch("jqbadproject-");
        Fresh(&scratch);
        RunResult r = testsupport::RunProgram(JQTOOL, row.plant(scratch.Path()), scratch.Str(), {}, {});
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err.substr(0, 2000);
        // Both streams are examined, since a name might be shown in a report as well as in an
        // error.
        for (const std::string* text : {&r.out, &r.err}) {
            // The character has to be unsigned: where char is signed, bytes from 0x80 up would be
            // negative and fail the comparison. Of the codes below 0x20 only the newline is
            // accepted, so even a tab or a carriage return counts as a failure.
            for (unsigned char c : *text) ASSERT_TRUE(c >= 0x20 || c == '\n') << int(c);
            size_t longest = 0;
            // Measures each line without its newline. A last line with no newline ends at the size
            // of the text, and the step to end + 1 then stops the loop: "ab\nabcd" gives 2, then
            // 4.
            for (size_t at = 0, end; at < text->size(); at = end + 1) {
                end = text->find('\n', at);
                if (end == std::string::npos) end = text->size();
                longest = std::max(longest, end - at);
            }
            // The bound is far below the key of 12582912 letters, so it holds only if names are
            // shortened before they are printed.
            EXPECT_LT(longest, 4096u);
        }
    }
}

}  // namespace
}  // namespace malformed
