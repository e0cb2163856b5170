// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS drive: a root folder and mounts, names in any case, nothing outside the drive.
#include "tests/machine/machine_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "machine/runtime.h"
#include "tests/support/files.h"

#include "files.h"

namespace fs = std::filesystem;

namespace {

// top/ is the usual root; beside/ holds what only mounts may show.
class DriveTest : public MachineTest {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        Put("top/Top.txt", "top");
        Put("top/DATA/Font1.JQF", "upper");
        Put("top/Data/font1.jqf", "lower");
        Put("top/sub/deep/x.txt", "deep");
        Put("top/issue.dat", "root archive");
        Put("beside/secret.txt", "secret");
        Put("beside/loose/Pic.BTM", "pic");
        Put("beside/jq_ruvo.dat", "archive");
        Put("beside/ten.txt", "0123456789");
    }
    void TearDown() override {
        MachineTest::TearDown();
        fs::current_path(old_);
    }
    void Put(const std::string& path, const std::string& text) {
        fs::create_directories((base_ / path).parent_path());
        std::ofstream(base_ / path) << text;
    }
    std::string ReadAll(const std::string& path) {
        int h = DosOpen(path.c_str());
        if (h < 0) return "<none>";
        char buffer[64];
        int32_t n = DosRead(h, buffer, sizeof buffer);
        DosClose(h);
        return std::string(buffer, size_t(n > 0 ? n : 0));
    }
    struct Case {
        std::string path;
        const char* content;   // "<none>": nothing opens
    };
    void ExpectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), c.content) << c.path;
    }
    MachineConfig Drive(const std::string& root, std::vector<DriveMount> mounts = {}) {
        MachineConfig config;
        config.drive.root = root;
        config.drive.mounts = std::move(mounts);
        return config;
    }
    // The process's open descriptors, from /proc.
    static std::vector<int> OpenDescriptors() {
        std::vector<int> fds;
        for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) fds.push_back(std::stoi(e.path().filename()));
        std::sort(fds.begin(), fds.end());
        return fds;
    }
    testsupport::ScratchFolder scratch_{"machine_drive_"};
    fs::path old_, base_ = scratch_.Path();
};

TEST_F(DriveTest, RootFolderNamesInAnyCaseAndNothingOutside) {
    PowerOn(Drive((base_ / "top").string()));
    ExpectCases({{"Top.txt", "top"},
                 {"TOP.TXT", "top"},
                 {"\\top.txt", "top"},           // a leading backslash is the drive's root
                 {"/top.txt", "top"},
                 {"DATA\\Font1.JQF", "upper"},   // the exact name first
                 {"Data\\font1.jqf", "lower"},
                 {"sub\\DEEP\\X.TXT", "deep"},
                 {".\\sub\\.\\deep\\x.txt", "deep"},
                 {"sub\\deep\\..\\..\\top.txt", "top"},
                 {"..\\beside\\secret.txt", "<none>"},
                 {"sub\\..\\..\\beside\\secret.txt", "<none>"},
                 {"..", "<none>"},
                 {(base_ / "beside/secret.txt").string(), "<none>"},   // host paths are drive paths
                 {"sub", "<none>"},                // a folder is not a file
                 {"\\", "<none>"},
                 {"", "<none>"},
                 {"top.txt\\more", "<none>"},
                 {"missing.txt", "<none>"}});
}

TEST_F(DriveTest, MountsShowHostFilesAndFoldersUnderTheirNames) {
    PowerOn(Drive((base_ / "top").string(), {{"data", (base_ / "beside/loose").string()},
                                             {"jq_ruvo.dat", (base_ / "beside/jq_ruvo.dat").string()}}));
    ExpectCases({{"data\\pic.btm", "pic"},
                 {"DATA\\PIC.BTM", "pic"},
                 {"DATA\\Font1.JQF", "<none>"},   // the mount hides the root's own DATA
                 {"Jq_Ruvo.Dat", "archive"},
                 {"jq_ruvo.dat\\x", "<none>"},
                 {"data\\..\\top.txt", "top"},
                 {"data\\..\\..\\beside\\secret.txt", "<none>"},
                 {"issue.dat", "root archive"}});
}

// A tool's drive: the issue alone, whatever lies beside it.
TEST_F(DriveTest, WithoutARootOnlyTheMountsAreThere) {
    fs::current_path(base_ / "top");
    PowerOn(Drive("", {{"issue.dat", (base_ / "beside/jq_ruvo.dat").string()}}));
    ExpectCases({{"issue.dat", "archive"},
                 {"ISSUE.DAT", "archive"},
                 {"top.txt", "<none>"},
                 {"data\\font1.jqf", "<none>"},
                 {"..\\secret.txt", "<none>"},
                 {"\\", "<none>"}});
}

// The default is the current folder of power-on; changing folder later does not move the drive,
// and relative mounts are taken from the same folder.
TEST_F(DriveTest, DefaultRootIsTheCurrentFolderAtPowerOn) {
    fs::current_path(base_ / "top");
    MachineConfig config;
    config.drive.mounts = {{"x", "../beside/secret.txt"}};
    PowerOn(config);
    fs::current_path(base_ / "beside");
    EXPECT_EQ(ReadAll("top.txt"), "top");
    EXPECT_EQ(ReadAll("x"), "secret");
    EXPECT_EQ(ReadAll("secret.txt"), "<none>");
}

// Only regular files open: a FIFO would stop machine time in the open until a writer came, so
// it is refused without being opened (the child would hang, and the alarm end it, otherwise);
// so is a device, and a link to either. A link to a regular file opens.
TEST_F(DriveTest, OnlyRegularFilesOpenAndNothingWaits) {
    ASSERT_TRUE(testsupport::MakeFifo((base_ / "top/n_exit.btm").string()));
    fs::create_symlink("n_exit.btm", base_ / "top/fifo.lnk");
    fs::create_symlink("Top.txt", base_ / "top/file.lnk");
    PowerOn(Drive((base_ / "top").string(), {{"zero.bin", "/dev/zero"}, {"null.bin", "/dev/null"}}));
    EXPECT_EXIT(
        {
            alarm(10);
            bool refused = DosOpen("n_exit.btm") < 0 && DosOpen("N_EXIT.BTM") < 0 && DosOpen("fifo.lnk") < 0 &&
                           DosOpen("zero.bin") < 0 && DosOpen("null.bin") < 0;
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ExpectCases({{"file.lnk", "top"}});
}

TEST_F(DriveTest, SeekAndRead) {
    PowerOn(Drive((base_ / "beside").string()));
    int h = DosOpen("TEN.TXT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(DosSeek(h, 0, kSeekEnd), 10);
    EXPECT_EQ(DosSeek(h, 4, kSeekSet), 4);
    char b[4];
    EXPECT_EQ(DosRead(h, b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "456");
    EXPECT_EQ(DosSeek(h, -2, kSeekCur), 5);
    EXPECT_EQ(DosRead(h, b, 4), 4);
    EXPECT_EQ(std::string(b, 4), "5678");
    EXPECT_EQ(DosRead(h, b, 4), 1);
    EXPECT_EQ(DosRead(h, b, 4), 0);
    EXPECT_EQ(DosSeek(h, -1, kSeekSet), -1);
    DosClose(h);
}

// Handles are the machine's, as DOS gives them: the lowest free one from 5, fifteen at most.
TEST_F(DriveTest, HandlesAreTheMachinesOwnFromFive) {
    PowerOn(Drive((base_ / "beside").string()));
    std::vector<int> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(DosOpen("ten.txt"));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[size_t(i)], 5 + i);
    EXPECT_EQ(DosOpen("ten.txt"), -1);   // too many open files
    DosClose(9);
    DosClose(7);
    EXPECT_EQ(DosOpen("secret.txt"), 7);
    EXPECT_EQ(DosOpen("ten.txt"), 9);
    char b[8];
    EXPECT_EQ(DosRead(7, b, 8), 6);
    EXPECT_EQ(std::string(b, 6), "secret");
    for (int h : handles) DosClose(h);
    EXPECT_EQ(DosOpen("ten.txt"), 5);
}

// A handle the machine did not give out, or gave back, reaches nothing of the host: not its
// standard input, not a file the host has open; a close leaves it open. (Standard input is a
// pipe that never blocks here, so that a read of it shows rather than waits.)
TEST_F(DriveTest, AHandleNotGivenOutIsRefused) {
    PowerOn(Drive((base_ / "beside").string()));
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
    int input = dup(0);
    ASSERT_GE(input, 0);
    ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
    ASSERT_EQ(write(pipeEnds[1], "typed", 5), 5);
    int host = open((base_ / "beside" / "secret.txt").c_str(), O_RDONLY);
    ASSERT_GE(host, 3);

    char b[8];
    for (int handle : {0, host, 19, 20, -1, 1000}) {
        EXPECT_EQ(DosRead(handle, b, 5), -1) << handle;
        EXPECT_EQ(DosSeek(handle, 0, kSeekSet), -1) << handle;
    }
    for (int handle : {0, 1, 2, 3, 4, host}) DosClose(handle);
    EXPECT_EQ(read(0, b, 5), 5);   // the typed bytes are still there
    EXPECT_EQ(std::string(b, 5), "typed");
    EXPECT_EQ(read(host, b, 6), 6);   // and the host's file is still open
    EXPECT_EQ(std::string(b, 6), "secret");

    // A handle given back is refused too, also once the host has reused its descriptor.
    int h = DosOpen("ten.txt");
    ASSERT_EQ(h, 5);
    DosClose(h);
    int reused = open((base_ / "beside" / "ten.txt").c_str(), O_RDONLY);
    EXPECT_EQ(DosRead(h, b, 1), -1);
    DosClose(h);
    EXPECT_EQ(read(reused, b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "01");

    dup2(input, 0);
    for (int fd : {input, host, reused, pipeEnds[0], pipeEnds[1]}) close(fd);
}

// What a program left open is closed at the next power-on, and its handles are free again.
TEST_F(DriveTest, APowerOnClosesWhatTheLastProgramLeftOpen) {
    MachineConfig config = Drive((base_ / "beside").string());
    PowerOn(config);
    std::vector<int> before = OpenDescriptors();
    ASSERT_EQ(DosOpen("ten.txt"), 5);
    ASSERT_EQ(DosOpen("secret.txt"), 6);
    EXPECT_EQ(OpenDescriptors().size(), before.size() + 2);
    MachinePowerOff();
    powered_ = false;
    PowerOn(config);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(DosOpen("secret.txt"), 5);
}

TEST_F(DriveTest, AMountNameMustBeAPlainFileName) {
    for (const char* name : {"", ".", "..", "data\\sub", "a/b"}) {
        MachineConfig config = Drive((base_ / "top").string(), {{name, (base_ / "beside").string()}});
        EXPECT_EXIT(MachinePowerOn(config), testing::ExitedWithCode(2), "is not a file name to mount") << name;
    }
}

// What the program could not open is said when it ends with a failure: each name once, in the
// order tried, at most four of them by name, and where the drive looked.
TEST_F(DriveTest, FailedOpensAreReportedWhenTheProgramFails) {
    PowerOn(Drive((base_ / "top").string(), {{"jq_ruvo.dat", (base_ / "beside/jq_ruvo.dat").string()}}));
    EXPECT_EQ(machine::FilesFailureReport(1), "");
    for (const char* name : {"top.txt", "sub", "data\\x.btm", "DATA\\X.BTM", "data\\x.btm", "jq_ruvo.dat"}) {
        int h = DosOpen(name);
        if (h >= 0) DosClose(h);
    }
    const std::string where = "machine: it looked in the folder " + (base_ / "top").string() + " (jq_ruvo.dat: " +
                              (base_ / "beside/jq_ruvo.dat").string() + ")\n";
    EXPECT_EQ(machine::FilesFailureReport(1),
              "machine: the program ended with status 1; it could not open sub, data\\x.btm and DATA\\X.BTM\n" + where);
    for (const char* name : {"a", "b", "c"}) EXPECT_LT(DosOpen(name), 0);
    EXPECT_EQ(machine::FilesFailureReport(3),
              "machine: the program ended with status 3; it could not open sub, data\\x.btm, DATA\\X.BTM, a and 2 more\n" +
                  where);
    MachinePowerOff();
    powered_ = false;
    // A new power-on starts with a clean slate; DosExit with a failure prints it, a success not.
    MachineConfig config = Drive((base_ / "top").string());
    EXPECT_EXIT(
        {
            MachinePowerOn(config);
            DosOpen("jq_ruvo.dat");
            DosExit(1);
        },
        testing::ExitedWithCode(1), "could not open jq_ruvo.dat\nmachine: it looked in the folder .*top\n");
    EXPECT_EXIT(
        {
            MachinePowerOn(config);
            DosOpen("jq_ruvo.dat");
            std::fputs("end", stderr);
            DosExit(0);
        },
        testing::ExitedWithCode(0), "^end$");
    // The host's note follows the machine's lines, for a failure only; host paths are quoted.
    config.failureNote = [](int status) { return "host: status " + std::to_string(status) + "\n"; };
    EXPECT_EXIT(
        {
            MachinePowerOn(config);
            DosOpen("jq_ruvo.dat");
            DosExit(1);
        },
        testing::ExitedWithCode(1), "could not open jq_ruvo.dat\nmachine: it looked in the folder .*top\nhost: status 1\n$");
    EXPECT_EXIT(
        {
            MachinePowerOn(config);
            std::fputs("end", stderr);
            DosExit(0);
        },
        testing::ExitedWithCode(0), "^end$");
    std::filesystem::create_directories(base_ / "odd\x1b]0;x\x07");
    PowerOn(Drive((base_ / "odd\x1b]0;x\x07").string()));
    DosOpen("a");
    EXPECT_NE(machine::FilesFailureReport(1).find("odd\\x1B]0;x\\x07\n"), std::string::npos)
        << machine::FilesFailureReport(1);
}

}  // namespace
