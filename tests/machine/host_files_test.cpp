// SPDX-License-Identifier: GPL-2.0-or-later
// Host files: inputs are regular files read within a limit, never waited on; outputs are renamed
// into place, never written through a link or onto a device, and a failed write leaves the
// target as it was.
#include "machine/host_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::ScratchFolder;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

void Put(const std::string& path, const std::string& text) {
    testsupport::WriteBytes(path, Bytes(text));
}

// The names in a folder, to see that no temporary file is left.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostFiles, ReadsRegularFilesOnlyWithoutWaitingAndWithinTheLimit) {
    ScratchFolder dir;
    std::vector<uint8_t> pattern(2 * 65536 + 3);
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = uint8_t(i * 7 + i / 256);
    testsupport::WriteBytes(dir.File("data.bin"), pattern);
    Put(dir.File("empty.bin"), "");
    ASSERT_TRUE(testsupport::MakeFifo(dir.File("fifo")));
    fs::create_symlink("data.bin", dir.File("link.bin"));
    fs::create_symlink("fifo", dir.File("fifo-link"));
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string path;
        uint64_t limit;
        bool ok;
        std::string why;   // the start of the reason
    } cases[] = {
        {dir.File("data.bin"), 1 << 20, true, ""},   // across the read buffer
        {dir.File("link.bin"), 1 << 20, true, ""},   // an input may be a link to a file
        {dir.File("empty.bin"), 0, true, ""},
        {dir.File("data.bin"), pattern.size(), true, ""},
        {dir.File("data.bin"), pattern.size() - 1, false, "131075 bytes, more than the 131074 bytes a test file may have"},
        {dir.File("missing"), 10, false, "No such file"},
        {dir.File("folder"), 10, false, "not a regular file"},
        {dir.File("fifo"), 10, false, "not a regular file"},   // would wait for a writer
        {dir.File("fifo-link"), 10, false, "not a regular file"},
        {"/dev/zero", 10, false, "not a regular file"},        // would never end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> out = {1, 2, 3};
        std::string why;
        ASSERT_EQ(HostReadFile(c.path, c.limit, "a test file", &out, &why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(out, c.path.find("empty") != std::string::npos ? std::vector<uint8_t>() : pattern);
        } else {
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        }
    }
    std::vector<uint8_t> head;
    std::string why;
    ASSERT_TRUE(HostReadHead(dir.File("data.bin"), 4, &head, &why));
    EXPECT_EQ(head, std::vector<uint8_t>(pattern.begin(), pattern.begin() + 4));
    EXPECT_FALSE(HostReadHead(dir.File("fifo"), 4, &head, &why));
}

// What may stand at an output's name: nothing or a regular file is replaced; a link (to a file,
// dangling or to a folder), a FIFO, a device or a folder is left as it is and nothing is written.
TEST(HostFiles, WritesReplaceOnlyRegularFiles) {
    ScratchFolder dir;
    fs::create_directory(dir.File("elsewhere"));
    Put(dir.File("elsewhere/victim"), "precious");
    const std::string target = dir.File("out/target");
    struct Case {
        const char* what;
        std::function<bool()> plant;   // false: the case cannot be made here (skipped)
        bool replaced;
    } cases[] = {
        {"nothing", [] { return true; }, true},
        {"a regular file", [&] { Put(target, "old"); return true; }, true},
        {"a link to a file", [&] { fs::create_symlink("../elsewhere/victim", target); return true; }, false},
        {"a dangling link", [&] { fs::create_symlink("../elsewhere/new", target); return true; }, false},
        {"a link to a folder", [&] { fs::create_symlink("../elsewhere", target); return true; }, false},
        {"a FIFO", [&] { return testsupport::MakeFifo(target); }, false},
        {"a copy of /dev/full", [&] { return testsupport::MakeFullDevice(target); }, false},
        {"a folder", [&] { return fs::create_directory(target); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("out"));
        fs::create_directory(dir.File("out"));
        if (!c.plant()) {
            std::printf("skipped (needs root): %s\n", c.what);
            continue;
        }
        struct stat before;
        bool existed = lstat(target.c_str(), &before) == 0;
        std::string why;
        EXPECT_EQ(HostWriteFile(target, "new", 3, &why), c.replaced) << why;
        if (c.replaced) {
            EXPECT_EQ(ReadText(target), "new");
        } else {
            struct stat after;
            ASSERT_EQ(lstat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);   // the very same node is still there
            EXPECT_TRUE(existed);
            EXPECT_FALSE(why.empty());
        }
        EXPECT_EQ(ReadText(dir.File("elsewhere/victim")), "precious");
        EXPECT_FALSE(fs::exists(dir.File("elsewhere/new")));
        EXPECT_EQ(Names(dir.File("out")), std::vector<std::string>{"target"});
    }
}

TEST(HostFiles, AReplacedFileKeepsItsPermissions) {
    ScratchFolder dir;
    Put(dir.File("f"), "old");
    ASSERT_EQ(chmod(dir.File("f").c_str(), 0640), 0);
    std::string why;
    ASSERT_TRUE(HostWriteFile(dir.File("f"), "new", 3, &why)) << why;
    struct stat st;
    ASSERT_EQ(stat(dir.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A write that fails (here: past the process's file size limit) leaves what was there, and no
// temporary file; a stream that is never committed leaves nothing either.
TEST(HostFiles, AFailedWriteLeavesTheTargetAsItWas) {
    ScratchFolder dir;
    Put(dir.File("target"), "old");
    std::vector<uint8_t> big(100000, 'x');
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string why;
    bool written = HostWriteFile(dir.File("target"), big.data(), big.size(), &why);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(ReadText(dir.File("target")), "old");
    {
        HostOutputFile abandoned;
        ASSERT_TRUE(abandoned.Open(dir.File("target"), &why));
        abandoned.Write("new", 3);
    }
    EXPECT_EQ(ReadText(dir.File("target")), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
    EXPECT_FALSE(HostWriteFile(dir.File("no/such/folder/x"), "new", 3, &why));
}

TEST(HostFiles, FoldersToWriteInto) {
    ScratchFolder dir;
    fs::create_directory(dir.File("real"));
    fs::create_symlink("real", dir.File("link"));
    Put(dir.File("file"), "x");
    std::string why;
    EXPECT_TRUE(HostMakeFolder(dir.File("new"), &why));
    EXPECT_TRUE(fs::is_directory(dir.File("new")));
    EXPECT_TRUE(HostMakeFolder(dir.File("real"), &why));
    EXPECT_FALSE(HostMakeFolder(dir.File("link"), &why));   // a folder made inside a site: no link
    EXPECT_TRUE(HostMakeFolder(dir.File("link"), &why, true));   // a folder the user named may be one
    EXPECT_FALSE(HostMakeFolder(dir.File("file"), &why));
    EXPECT_FALSE(HostMakeFolder(dir.File("no/such"), &why));
}

}  // namespace

// Names as DOS matches them: the exact name first, else any case; a kind follows links, any kind
// takes a link as it is.
TEST(HostFiles, FindsAnEntryWhateverTheCaseOfItsName) {
    ScratchFolder dir;
    Put(dir.File("Pic.BTM"), "pic");
    Put(dir.File("DATA"), "a file");
    fs::create_directory(dir.File("data"));
    Put(dir.File("data/x.txt"), "x");
    fs::create_symlink("Pic.BTM", dir.File("Link.btm"));
    fs::create_symlink("nowhere", dir.File("dangling"));
    fs::create_symlink("data", dir.File("Folder.lnk"));
    const std::string d = dir.Str();
    struct Case {
        std::string folder, name;
        HostEntry kind;
        std::string found;   // the entry's name, or empty for none
    };
    const Case cases[] = {
        {d, "Pic.BTM", HostEntry::Any, "Pic.BTM"},
        {d, "pic.btm", HostEntry::Any, "Pic.BTM"},
        {d, "PIC.btm", HostEntry::File, "Pic.BTM"},
        {d, "pic.btm", HostEntry::Folder, ""},
        {d, "data", HostEntry::Any, "data"},         // the exact name first
        {d, "Data", HostEntry::Folder, "data"},
        {d, "Data", HostEntry::File, "DATA"},
        {d, "link.BTM", HostEntry::File, "Link.btm"},   // a link to a file is a file
        {d, "folder.LNK", HostEntry::Folder, "Folder.lnk"},
        {d, "DANGLING", HostEntry::Any, "dangling"},    // a link as it is, leading nowhere
        {d, "dangling", HostEntry::File, ""},
        {d, "none.txt", HostEntry::Any, ""},
        {d + "/missing", "x.txt", HostEntry::Any, ""},
    };
    for (const Case& c : cases) {
        std::string found = HostFindEntry(c.folder, c.name, c.kind);
        EXPECT_EQ(found, c.found.empty() ? "" : c.folder + "/" + c.found) << c.name << " in " << c.folder;
    }
    // The path joins the folder as given, a trailing slash kept once.
    EXPECT_EQ(HostFindEntry(d + "/data/", "X.TXT"), d + "/data/x.txt");
}
