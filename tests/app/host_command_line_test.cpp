// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's command line on the host: what answers at once, what the program gets, and which
// folder becomes its drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/host_command_line.h"
#include "app/host_issue_files.h"
#include "app/screen.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;
using testsupport::WriteBytes;

ReaderCommand Read(std::vector<std::string> args) {
    // The program name goes in before any pointer is taken, because inserting can move the strings
    // and leave earlier pointers dangling.
    args.insert(args.begin(), "jqreader");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ReadReaderCommand(int(argv.size()), argv.data());
}

// Whole arguments only, ignoring the case of A to Z and of nothing else.
TEST(IntroSwitch, WholeArgumentsInAnyCase) {
    // The false rows are near misses: a second dash, a character too many, a word cut short, a
    // hyphen where the underscore belongs. "-i2" starts with a valid switch and still fails, so a
    // prefix match would not pass.
    struct Case {
        const char* argument;
        bool off;
    } cases[] = {
        {"/nointro", true}, {"nointro", true}, {"-i", true},        {"intro_off", true}, {"-intro", true},
        {"/NOINTRO", true}, {"/Nointro", true}, {"-I", true},       {"INTRO_OFF", true}, {"-InTrO", true},
        {"", false},        {"--nointro", false}, {"nointro1", false}, {"/no", false},   {"--i", false},
        {"-i2", false},     {"intro", false},   {"nointr", false},  {"intro-off", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsIntroSwitch(c.argument), c.off) << c.argument;
}

// An argument is the issue only when it names a folder or file that is there; every other one
// goes to the program, which ignores all but the intro switches.
TEST(HostCommandLine, SwitchesIssueAndWhatAnswersAtOnce) {
    ScratchFolder here("jq-args-");
    fs::create_directory(here.Path() / "issue6");
    WriteBytes(here.Path() / "june.dat", {1});
    WriteBytes(here.Path() / "nointro", {1});   // a file of a switch's name: still the switch
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(here.Str().c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        ReaderCommand::What what;
        std::string issue;
        std::vector<std::string> programArgs;   // after the program's name
        size_t notFound;                        // lines kept for a failure
    } cases[] = {
        {{}, ReaderCommand::kRun, "", {}, 0},
        {{"nointro"}, ReaderCommand::kRun, "", {"nointro"}, 0},
        {{"NoIntro", "issue6"}, ReaderCommand::kRun, "issue6", {"NoIntro"}, 0},
        {{here.Str() + "/june.dat", "-I"}, ReaderCommand::kRun, here.Str() + "/june.dat", {"-I"}, 0},
        {{"/NOINTRO"}, ReaderCommand::kRun, "", {"/NOINTRO"}, 0},
        {{"--nointro", "-x"}, ReaderCommand::kRun, "", {"--nointro", "-x"}, 0},   // the program ignores them
        {{"nointro2"}, ReaderCommand::kRun, "", {"nointro2"}, 0},
        {{"i"}, ReaderCommand::kRun, "", {"i"}, 0},
        {{"/no"}, ReaderCommand::kRun, "", {"/no"}, 1},
        {{"intro_of"}, ReaderCommand::kRun, "", {"intro_of"}, 0},
        {{"foo", "nointro", "bar"}, ReaderCommand::kRun, "", {"foo", "nointro", "bar"}, 0},
        {{"", "issue6"}, ReaderCommand::kRun, "issue6", {""}, 0},
        {{"gone/", "gone.DAT", "gone"}, ReaderCommand::kRun, "", {"gone/", "gone.DAT", "gone"}, 2},
        {{"-h"}, ReaderCommand::kHelp, "", {"-h"}, 0},
        {{"issue6", "--help"}, ReaderCommand::kHelp, "issue6", {"--help"}, 0},
        {{"--version"}, ReaderCommand::kVersion, "", {"--version"}, 0},
        {{"--version", "-h"}, ReaderCommand::kHelp, "", {"--version", "-h"}, 0},
        {{"issue6", "june.dat"}, ReaderCommand::kRefused, "issue6", {}, 0},
    };
    for (const Case& c : cases) {
        ReaderCommand r = Read(c.args);
        std::string line;
        for (const std::string& a : c.args) line += "'" + a + "' ";
        EXPECT_EQ(r.what, c.what) << line;
        EXPECT_EQ(r.issue, c.issue) << line;
        std::vector<std::string> expected = {"jqreader"};
        expected.insert(expected.end(), c.programArgs.begin(), c.programArgs.end());
        EXPECT_EQ(r.programArgs, expected) << line;
        EXPECT_EQ(r.notFound.size(), c.notFound) << line;
    }
    ReaderCommand two = Read({"issue6", "june.dat"});
    EXPECT_NE(two.error.find("'issue6' or 'june.dat'"), std::string::npos) << two.error;
    // Names from outside are quoted: a terminal's escape never reaches it, a long name is cut.
    ReaderCommand odd = Read({"x\x1b]0;T\x07/" + std::string(1000, 'k') + ".dat"});
    ASSERT_EQ(odd.notFound.size(), 1u);
    EXPECT_EQ(odd.notFound[0].rfind("jqreader: no issue at 'x\\x1B]0;T\\x07/kkk", 0), 0u) << odd.notFound[0];
    EXPECT_NE(odd.notFound[0].find("...': No such file or directory"), std::string::npos) << odd.notFound[0];
    EXPECT_LT(odd.notFound[0].size(), 320u);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(HostCommandLine, UsageNamesTheIssueTheSwitchesAndTheSettings) {
    std::string usage = ReaderUsage();
    // Looks for pieces instead of the whole text, so the wording around them can change freely.
    for (const char* piece : {"usage: jqreader [ISSUE]", "nointro", "--version", "JQ_DISPLAY", "JQ_SCALE",
                              "JQ_SCALING", "Ctrl+F5", "man jqreader"})
        EXPECT_NE(usage.find(piece), std::string::npos) << piece;
}

// A prefix as cmake --install lays it out: PREFIX/bin/jqreader and the sample issue.
class IssueTest : public ::testing::Test {
protected:
    // The folder must exist before the move into it, and the old one must be saved first. The
    // tests then run inside an empty "here", which is what FindIssue sees as the current folder
    // when no issue is named. The sample is three arbitrary bytes, so these tests rest on its
    // presence and not on its contents.
    void SetUp() override {
        ASSERT_TRUE(root_.Made());
        fs::create_directories(Prefix() / JQ_INSTALL_BINDIR);
        fs::create_directories(Sample().parent_path());
        WriteBytes(Sample(), {1, 2, 3});
        fs::create_directories(Here());
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(Here().c_str()), 0);
    }
    // Moves back out, so that the next test does not start inside this test's scratch folder.
    void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }
    fs::path Prefix() const { return root_.Path() / "usr"; }
    fs::path Sample() const { return Prefix() / JQ_INSTALL_SAMPLE_ISSUE; }
    // Only a path: no executable is ever created there, so the sample has to be found from the
    // path alone.
    std::string Installed() const { return (Prefix() / JQ_INSTALL_BINDIR / "jqreader").string(); }
    fs::path Here() const { return root_.Path() / "here"; }
    // Creating a folder that already exists is no error, so a table may call this twice for the
    // same name.
    fs::path Folder(const std::string& name) const {
        fs::create_directories(root_.Path() / name);
        return root_.Path() / name;
    }

    ScratchFolder root_{"jq-host-"};
    char cwd_[4096];
};

TEST_F(IssueTest, TheSampleOnlyWhenNoIssueIsNamedAndTheCurrentFolderHoldsNone) {
    IssuePlace place;
    std::string error;
    // An empty current folder: the installed sample, said on standard error.
    ASSERT_TRUE(FindIssue("", Installed(), true, &place, &error));
    EXPECT_EQ(place.drive.mounts.size(), 1u);
    EXPECT_EQ(place.drive.mounts[0].host, Sample().string());
    EXPECT_EQ(place.name, "sample issue");
    EXPECT_NE(place.note.find(Sample().string()), std::string::npos) << place.note;
    // Not installed (a build tree): the current folder all the same, and the program says why.
    ASSERT_TRUE(FindIssue("", (root_.Path() / "build" / "jqreader").string(), true, &place, &error));
    EXPECT_EQ(place.drive.root, ".");
    EXPECT_TRUE(place.drive.mounts.empty());
    EXPECT_EQ(place.name, "here");
    EXPECT_TRUE(place.note.empty());
    // An argument that looked like an issue but named nothing: no sample in its place.
    ASSERT_TRUE(FindIssue("", Installed(), false, &place, &error));
    EXPECT_EQ(place.drive.root, ".");
    EXPECT_TRUE(place.drive.mounts.empty());
    EXPECT_TRUE(place.note.empty());
    EXPECT_EQ(IssueFiles(place.drive).ArchivePath(), "");
    // A current folder that holds an issue, loose or archived, whatever the case of its name.
    for (const char* entry : {"Data/", "JQ_RUVO.DAT"}) {
        fs::path at = Here() / entry;
        if (at.filename().empty()) fs::create_directory(at);
        else WriteBytes(at, {1});
        ASSERT_TRUE(FindIssue("", Installed(), true, &place, &error)) << entry;
        EXPECT_EQ(place.drive.root, ".") << entry;
        EXPECT_EQ(IssueFiles(place.drive).ArchivePath(),
                  at.filename().empty() ? "" : (fs::current_path() / "JQ_RUVO.DAT").string())
            << entry;
        EXPECT_TRUE(place.note.empty()) << entry;
        fs::remove_all(at);
    }
    // An issue named is never replaced by the sample.
    EXPECT_FALSE(FindIssue(Folder("empty").string(), Installed(), true, &place, &error));
    EXPECT_NE(error.find("holds no issue"), std::string::npos) << error;
    EXPECT_FALSE(FindIssue("no/such/issue", Installed(), true, &place, &error));
    EXPECT_NE(error.find("no issue at 'no/such/issue'"), std::string::npos) << error;
}

TEST_F(IssueTest, AFolderOrAnArchiveUnderAnyName) {
    fs::path jq6 = Folder("jq6");
    WriteBytes(jq6 / "jq_ruvo.dat", {1});
    WriteBytes(jq6 / "special.dat", {2});
    fs::create_directory(Folder("loose") / "data");
    struct Case {
        std::string issue, root, mount, name, archive;
    } cases[] = {
        {jq6.string(), jq6.string(), "", "jq6", (jq6 / "jq_ruvo.dat").string()},
        {jq6.string() + "/", jq6.string() + "/", "", "jq6", (jq6 / "jq_ruvo.dat").string()},
        {Folder("loose").string(), Folder("loose").string(), "", "loose", ""},
        {(jq6 / "jq_ruvo.dat").string(), jq6.string(), (jq6 / "jq_ruvo.dat").string(), "jq6",
         (jq6 / "jq_ruvo.dat").string()},
        {(jq6 / "special.dat").string(), jq6.string(), (jq6 / "special.dat").string(), "special.dat",
         (jq6 / "special.dat").string()},
        {"../jq6/special.dat", jq6.string(), (jq6 / "special.dat").string(), "special.dat",
         (jq6 / "special.dat").string()},
    };
    for (const Case& c : cases) {
        IssuePlace place;
        std::string error;
        ASSERT_TRUE(FindIssue(c.issue, Installed(), true, &place, &error)) << c.issue << ": " << error;
        EXPECT_EQ(place.drive.root, c.root) << c.issue;
        if (c.mount.empty()) {
            EXPECT_TRUE(place.drive.mounts.empty()) << c.issue;
        } else {
            ASSERT_EQ(place.drive.mounts.size(), 1u) << c.issue;
            EXPECT_EQ(place.drive.mounts[0].name, "jq_ruvo.dat");
            EXPECT_EQ(place.drive.mounts[0].host, c.mount) << c.issue;
        }
        EXPECT_EQ(place.name, c.name) << c.issue;
        EXPECT_TRUE(place.note.empty()) << c.issue;
        EXPECT_EQ(IssueFiles(place.drive).ArchivePath(), c.archive) << c.issue;
    }
}

// The folder's name goes into the window's title, quoted (HostQuoted bounds it too).
TEST_F(IssueTest, TheTitlesNameIsQuoted) {
    fs::path odd = Folder("jq\n\x1b]0;owned\x07" + std::string(40, 'x'));
    WriteBytes(odd / "jq_ruvo.dat", {1});
    IssuePlace place;
    std::string error;
    ASSERT_TRUE(FindIssue(odd.string(), Installed(), true, &place, &error)) << error;
    EXPECT_EQ(place.name, "jq\\x0A\\x1B]0;owned\\x07" + std::string(40, 'x'));
}

TEST_F(IssueTest, TheSampleIsFoundFromTheInstalledExecutableOnly) {
    EXPECT_EQ(SampleIssue(Installed()), Sample().string());
    // The sample exists under this same prefix, but from games instead of the installed folder it
    // is not found.
    EXPECT_EQ(SampleIssue((Prefix() / "games" / "jqreader").string()), "");
    EXPECT_EQ(SampleIssue(""), "");
    // With the file gone the answer is empty, not a path that leads nowhere.
    fs::remove(Sample());
    EXPECT_EQ(SampleIssue(Installed()), "");
}

}  // namespace
