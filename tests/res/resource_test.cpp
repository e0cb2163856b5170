// SPDX-License-Identifier: GPL-2.0-or-later
// CResource on a headless machine, in a fresh current folder per test.
#include "res/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/machine.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/run_program.h"

using namespace restest;

namespace {

// Drives CResource against archives and loose files that the tests write into a scratch folder of
// their own. A test writes its files first, calls Open with an archive name, or with nullptr for
// loose files alone, and then reads through Fetch or FromArchive. Load tries the archive, then
// data/, keeps a use count per name, and ends the program with status 1 when neither delivers;
// LoadFromArchive answers null instead. An open resource ignores further Opens, so a test must
// Close before it switches archives. Many checks read the resource's own fields, so they change
// along with its layout.
class ResourceTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so `folder` has already made the
    // scratch folder current when the machine comes on.
    void SetUp() override {
        MachineConfig config;
        config.display = DisplayKind::Headless;
        MachinePowerOn(config);
    }
    // The resource is closed while the machine is still on. Tests that closed it themselves are no
    // problem, since a second Close also returns 1.
    void TearDown() override {
        resource.Close();
        MachinePowerOff();
    }

    // The bytes Load delivers for `name`, with the length it reports.
    std::string Fetch(const char* name) {
        // Starting at -1 makes the check below fail if Load leaves the length unset.
        int32_t length = -1;
        uint8_t* bytes = resource.Load(name, &length);
        EXPECT_NE(bytes, nullptr);
        EXPECT_GE(length, 0);
        // Copies the bytes and does not Release them, so each Fetch leaves one use counted until
        // Close drops the list.
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }

    // What LoadFromArchive delivers; "<none>" for nothing.
    std::string FromArchive(const char* name) {
        int32_t length = -1;
        uint8_t* bytes = resource.LoadFromArchive(name, &length);
        if (bytes == nullptr) return "<none>";
        std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        // The caller owns what LoadFromArchive returns and frees it, whereas Load's bytes stay
        // with the resource and go back through Release.
        std::free(bytes);
        return out;
    }

    // Declared before `resource`, so it is built first and destroyed last: the old current folder
    // returns after the resource is gone.
    TempFolder folder;
    CResource resource;
};

using ResourceDeathTest = ResourceTest;

TEST_F(ResourceTest, ConstructedClosedAndCloseIsHarmless) {
    EXPECT_EQ(resource.opened, 0);
    EXPECT_EQ(resource.file, -1);
    EXPECT_EQ(resource.entryCount, 0);
    EXPECT_EQ(resource.directory, nullptr);
    EXPECT_EQ(resource.offsets, nullptr);
    EXPECT_EQ(resource.scratch, nullptr);
    EXPECT_EQ(resource.loaded, nullptr);
    EXPECT_EQ(resource.Close(), 1);
    EXPECT_EQ(resource.Close(), 1);
}

TEST_F(ResourceTest, NamesIgnoreCaseAndShareOneCountedEntry) {
    WriteFile("a.dat", BuildArchive({Plain("n_panel.btm", "panel bytes")}));
    ASSERT_EQ(resource.Open("a.dat"), 1);
    EXPECT_EQ(resource.scratch, nullptr);  // no compressed entry

    uint8_t* first = resource.Load("n_panel.btm");
    uint8_t* second = resource.Load("N_PANEL.BTM");
    EXPECT_EQ(first, second);
    ASSERT_NE(resource.loaded, nullptr);
    // Two Loads in different case gave one list entry with a count of 2, not two entries.
    EXPECT_EQ(resource.loaded->useCount, 2);
    EXPECT_EQ(resource.loaded->next, nullptr);

    // Lowers the count from 2 to 1, so `first` may still be read; the next Release reaches 0 and
    // unlinks the entry, and a third finds no such name and returns 0.
    EXPECT_EQ(resource.Release("N_Panel.Btm"), 1);
    EXPECT_EQ(std::memcmp(first, "panel bytes", 11), 0);  // still valid
    EXPECT_EQ(resource.Release("n_panel.btm"), 1);
    EXPECT_EQ(resource.loaded, nullptr);
    EXPECT_EQ(resource.Release("n_panel.btm"), 0);
    EXPECT_EQ(resource.Release("never.btm"), 0);
}

TEST_F(ResourceTest, OnlyAtoZAreFolded) {
    // 0xC4 and 0xE4 are different letters in code page 437 and stay different.
    WriteFile("a.dat", BuildArchive({Plain("\xC4.txt", "upper"), Plain("\xE4.txt", "lower"), Plain("[.txt", "bracket")}));
    ASSERT_EQ(resource.Open("a.dat"), 1);
    // The extension is folded while the first letter is not. 0xC4 and 0xE4 differ by 0x20, just as
    // 'A' and 'a' do, so folding by that bit alone would mix them up; '[' (0x5B) and '{' (0x7B)
    // are the same trap within ASCII.
    EXPECT_EQ(FromArchive("\xC4.TXT"), "upper");
    EXPECT_EQ(FromArchive("\xE4.txt"), "lower");
    EXPECT_EQ(FromArchive("{.txt"), "<none>");  // '{' is not '[' in another case
}

TEST_F(ResourceTest, ArchiveComesBeforeLooseFilesWhichStillAddToIt) {
    WriteFile("a.dat", BuildArchive({Plain("both.txt", "from archive"), Packed("packed.txt", Pattern(5000))}));
    WriteFile("data/both.txt", "from folder");
    WriteFile("data/only.txt", "only loose");
    ASSERT_EQ(resource.Open("a.dat"), 1);
    EXPECT_EQ(Fetch("both.txt"), "from archive");
    EXPECT_EQ(Fetch("only.txt"), "only loose");
    EXPECT_EQ(Fetch("packed.txt"), Pattern(5000));
    ASSERT_NE(resource.scratch, nullptr);
    // Entry 1 is the only packed one here, so its packed size is the largest and sets the scratch
    // size.
    EXPECT_EQ(resource.scratchSize, resource.directory[1].packedSize);
}

TEST_F(ResourceTest, LooseFileModeReadsWholeFilesWhateverTheirCase) {
    WriteFile("data/FONT1.JQF", Pattern(3000));
    WriteFile("data/empty.txt", "");
    ASSERT_EQ(resource.Open(nullptr), 1);
    EXPECT_EQ(resource.opened, 1);
    EXPECT_EQ(resource.file, -1);
    EXPECT_EQ(resource.entryCount, 0);
    // The file on disk is FONT1.JQF, so the lookup has to match names without regard to case even
    // on a case-sensitive file system.
    EXPECT_EQ(Fetch("font1.jqf"), Pattern(3000));
    // Fetch also expects a non-null pointer, so an empty file is told apart from a missing one:
    // valid bytes, length 0.
    EXPECT_EQ(Fetch("empty.txt"), "");
    // With no archive open there is nothing to search, and a null length pointer is accepted.
    EXPECT_EQ(resource.LoadFromArchive("font1.jqf", nullptr), nullptr);
}

TEST_F(ResourceTest, FirstOfTwoEqualNamesIsTheOnlyOne) {
    WriteFile("a.dat", BuildArchive({Plain("dup.txt", "first"), Plain("DUP.TXT", "second")}));
    ASSERT_EQ(resource.Open("a.dat"), 1);
    EXPECT_EQ(Fetch("Dup.Txt"), "first");
}

TEST_F(ResourceTest, DamagedFirstOfEqualNamesIsNotReplacedByTheSecond) {
    Entry broken = Packed("dup.txt", Pattern(100));
    broken.size = 99;  // decompresses to 100
    WriteFile("a.dat", BuildArchive({broken, Plain("dup.txt", "second")}));
    WriteFile("data/dup.txt", "loose");
    ASSERT_EQ(resource.Open("a.dat"), 1);
    // Load goes from the damaged first record straight to data/dup.txt. "second" would mean that
    // the search had gone on through the directory.
    EXPECT_EQ(Fetch("dup.txt"), "loose");
}

TEST_F(ResourceTest, NamesAreTheirFirstTwelveCharacters) {
    // The first name is exactly 12 characters and fills its field with no NUL behind it; the
    // second is 11. A comparison that stopped at the shorter name would confuse the two.
    WriteFile("a.dat", BuildArchive({Plain("abcdefgh.txt", "twelve"), Plain("abcdefgh.tx", "eleven")}));
    WriteFile("data/loosenam.txt", "loose twelve");
    ASSERT_EQ(resource.Open("a.dat"), 1);
    uint8_t* a = resource.Load("abcdefgh.txtAAA");
    uint8_t* b = resource.Load("ABCDEFGH.TXTbbb");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::memcmp(a, "twelve", 6), 0);
    // Compared as 12 raw bytes, because a name of full width need not be followed by a NUL.
    EXPECT_EQ(std::memcmp(resource.loaded->name, "abcdefgh.txt", 12), 0);
    EXPECT_EQ(Fetch("abcdefgh.tx"), "eleven");
    // Cut to 12 characters this is "loosenam.txt", so the cut applies to loose files as well.
    EXPECT_EQ(Fetch("loosenam.txt.more"), "loose twelve");
    // Both Loads above were counted under the cut name, so two Releases succeed, whatever follows
    // the twelfth character, and the third returns 0.
    EXPECT_EQ(resource.Release("abcdefgh.txt"), 1);
    EXPECT_EQ(resource.Release("abcdefgh.txtZ"), 1);
    EXPECT_EQ(resource.Release("abcdefgh.txt"), 0);
}

TEST_F(ResourceTest, OpenOnAnOpenResourceKeepsTheFirst) {
    WriteFile("one.dat", BuildArchive({Plain("x.txt", "one")}));
    WriteFile("two.dat", BuildArchive({Plain("x.txt", "two")}));
    ASSERT_EQ(resource.Open("one.dat"), 1);
    EXPECT_EQ(resource.Open("two.dat"), 1);
    EXPECT_EQ(resource.Open(nullptr), 1);
    // Returns 1 although no such file exists: on an open resource the argument has no effect.
    EXPECT_EQ(resource.Open("missing.dat"), 1);
    EXPECT_EQ(Fetch("x.txt"), "one");

    // Closed, it opens again with fresh tables.
    EXPECT_EQ(resource.Close(), 1);
    // Fetch never released x.txt, yet Close empties the list. Were the old entry kept, the Fetch
    // after reopening would give "one".
    EXPECT_EQ(resource.loaded, nullptr);
    EXPECT_EQ(resource.directory, nullptr);
    ASSERT_EQ(resource.Open("two.dat"), 1);
    EXPECT_EQ(Fetch("x.txt"), "two");
}

TEST_F(ResourceTest, OnlyPlainNamesReachTheFolder) {
    // Files an unchecked path would reach.
    WriteFile("secret.txt", "outside");
    WriteFile("data/sub/x.txt", "in a subfolder");
    WriteFile("data/ok.txt", "fine");
    ASSERT_EQ(resource.Open(nullptr), 1);
    // Both kinds of slash, the dot names, the empty name, a colon and control bytes.
    // LoadFromDirectory is called directly because it answers null, where Load would end the
    // program.
    const char* refused[] = {"..\\secret.txt", "../secret.txt", "sub\\x.txt", "sub/x.txt", "..", ".", "",
                             "c:ok.txt",       "ok.txt\x01",    "\tok.txt"};
    for (const char* name : refused) {
        int32_t length = 0;
        EXPECT_EQ(resource.LoadFromDirectory(name, &length), nullptr) << "'" << name << "'";
    }
    EXPECT_EQ(Fetch("ok.txt"), "fine");
}

// GoogleTest runs suites whose names end in DeathTest before the others. EXPECT_EXIT runs its
// statement in a child process, so the resource opened here survives each exit and serves the next
// check.
TEST_F(ResourceDeathTest, UnfetchableNamesEndTheProgramSilentlyWithStatusOne) {
    WriteFile("secret.txt", "outside");
    Entry broken = Packed("bad.txt", Pattern(1000));
    broken.size = 1001;  // decompresses to fewer bytes
    WriteFile("a.dat", BuildArchive({broken}));
    ASSERT_EQ(resource.Open("a.dat"), 1);
    EXPECT_EXIT(resource.Load("missing.txt"), ::testing::ExitedWithCode(1), testsupport::kOnlyTheFailedOpenReport);
    EXPECT_EXIT(resource.Load("bad.txt"), ::testing::ExitedWithCode(1), testsupport::kOnlyTheFailedOpenReport);
    // A name that is not a plain file name is not even tried: nothing to report.
    EXPECT_EXIT(resource.Load("..\\secret.txt"), ::testing::ExitedWithCode(1), "^$");
    // With a loose file the bad entry is stood in for.
    WriteFile("data/bad.txt", "loose");
    EXPECT_EQ(Fetch("bad.txt"), "loose");
}

// Archives that Open refuses; each leaves the resource closed, and loose-file mode still opens.
TEST_F(ResourceTest, OpenFailures) {
    std::string good = BuildArchive({Plain("a.txt", "abc"), Plain("b.txt", "de")});
    // A record takes 24 bytes (12 of name, three 32-bit fields) after a 4-byte count. "count one
    // past the records" keeps 28 bytes, one record where two are claimed; "directory cut short"
    // keeps 38, ten bytes into the second. The mask in "negative count" turns -1 into 4294967295,
    // which BuildArchive writes as given instead of counting the entries itself.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header cut short", std::string("\x01\x00\x00", 3)},
        {"zero entries", BuildArchive({}, 0)},
        {"negative count", BuildArchive({Plain("a.txt", "abc")}, -1 & 0xFFFFFFFF)},
        {"count of -2^31", BuildArchive({Plain("a.txt", "abc")}, 0x80000000)},
        {"huge count", BuildArchive({Plain("a.txt", "abc")}, 0x7FFFFFFF)},
        {"count one past the records", BuildArchive({Plain("a.txt", "abc")}, 2).substr(0, 4 + 24)},
        {"directory cut short", good.substr(0, 4 + 24 + 10)},
    };
    // One resource serves all the cases, so a failed Open that left it open would make the next
    // one return 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("bad.dat", c.bytes);
        EXPECT_EQ(resource.Open("bad.dat"), 0);
        EXPECT_EQ(resource.opened, 0);
        EXPECT_EQ(resource.file, -1);
        EXPECT_EQ(resource.directory, nullptr);
        EXPECT_EQ(resource.offsets, nullptr);
        EXPECT_EQ(resource.scratch, nullptr);
    }
    EXPECT_EQ(resource.Open("no such file.dat"), 0);
    // The same bytes, complete, do open.
    WriteFile("good.dat", good);
    ASSERT_EQ(resource.Open("good.dat"), 1);
    EXPECT_EQ(Fetch("b.txt"), "de");
    resource.Close();
    EXPECT_EQ(resource.Open(nullptr), 1);
}

// Archives that open but hold damaged entries: each damaged entry is not delivered from the
// archive, intact entries before it are.
TEST_F(ResourceTest, DamagedEntriesAreNotDelivered) {
    const std::string data = Pattern(2000);
    const std::string packed = Compress(data);
    const int32_t psize = static_cast<int32_t>(packed.size());
    const Entry before = Plain("before.txt", "intact");
    const Entry after = Plain("after.txt", "after");
    // A packed entry whose size, packed size and stored bytes are chosen separately, so that a
    // case can falsify one and keep the others true.
    auto packedWith = [&](int32_t size, int32_t packedSize, std::string stored) {
        return Entry{"bad.txt", 1, size, packedSize, stored};
    };
    // As long as the real stream, so both sizes stay plausible and just the content is wrong.
    std::string garbage(psize, '\xFF');

    struct Case {
        const char* what;
        std::vector<Entry> entries;
        // An entry's place follows from the stored lengths before it: `size` for plain entries,
        // `packedSize` for packed ones. A false stored length loses "after.txt" too; a false
        // unpacked size or a bad stream does not. In the overflow case the data starts at 100 and
        // "intact" ends at 106; adding 2^31-1 twice gives 4294967400, which 32 bits would wrap to
        // 104, inside the file, and wrong bytes would be delivered.
        bool afterDelivered;  // whether "after.txt", stored after the damaged entry, still comes
    } cases[] = {
        {"plain size negative", {before, {"bad.txt", 0, -5, 0, ""}, after}, false},
        {"plain size past the end", {before, {"bad.txt", 0, 1 << 20, 0, "short"}, after}, false},
        {"plain size 2^31-1", {before, {"bad.txt", 0, 0x7FFFFFFF, 0, "short"}, after}, false},
        {"packed size past the end", {before, packedWith(2000, psize + 100000, packed), after}, false},
        {"packed size 2^31-1", {before, packedWith(2000, 0x7FFFFFFF, packed), after}, false},
        {"packed size negative", {before, packedWith(2000, -1, ""), after}, false},
        {"size negative", {before, packedWith(-2000, psize, packed), after}, true},
        {"size huge for its packed bytes", {before, packedWith(0x7FFFFFFF, psize, packed), after}, true},
        {"size larger than the stream gives", {before, packedWith(2001, psize, packed), after}, true},
        {"size smaller than the stream gives", {before, packedWith(1999, psize, packed), after}, true},
        {"not an LZO1X stream", {before, packedWith(2000, psize, garbage), after}, true},
        {"stream cut short", {before, packedWith(2000, psize - 10, packed.substr(0, psize - 10)), after}, true},
        {"stored lengths overflow 32 bits",
         {before, {"bad.txt", 0, 0x7FFFFFFF, 0, ""}, {"bad2.txt", 0, 0x7FFFFFFF, 0, ""}, after},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = BuildArchive(c.entries);
        WriteFile("d.dat", bytes);
        // Damaged entries do not make Open fail; they are found out when they are asked for.
        ASSERT_EQ(resource.Open("d.dat"), 1);
        EXPECT_LE(resource.scratchSize, static_cast<int32_t>(bytes.size()));  // sized by the file, not a claim
        EXPECT_EQ(FromArchive("before.txt"), "intact");
        EXPECT_EQ(FromArchive("bad.txt"), "<none>");
        // Present in the overflow case alone; in the others the name is simply not in the
        // directory, which gives the same answer.
        EXPECT_EQ(FromArchive("bad2.txt"), "<none>");
        EXPECT_EQ(FromArchive("after.txt"), c.afterDelivered ? "after" : "<none>");
        // Without this the next Open would keep the present archive and its case would go
        // untested.
        resource.Close();
    }
}

// An entry's bytes are read into a scratch buffer as large as the largest packed entry; an entry
// that claims more than that is refused rather than read past it.
TEST_F(ResourceTest, ScratchHoldsTheLargestPackedEntry) {
    WriteFile("a.dat", BuildArchive({Packed("small", Pattern(500)), Packed("large", Pattern(9000, 7)),
                                     Plain("plain", Pattern(20000))}));
    ASSERT_EQ(resource.Open("a.dat"), 1);
    EXPECT_EQ(resource.scratchSize, resource.directory[1].packedSize);
    EXPECT_EQ(FromArchive("small"), Pattern(500));
    EXPECT_EQ(FromArchive("large"), Pattern(9000, 7));
    // At 20000 bytes this is larger than the scratch buffer, so a plain entry cannot depend on
    // fitting into it.
    EXPECT_EQ(FromArchive("plain"), Pattern(20000));
    // Changes the directory in memory after Open has sized the buffer; one byte too many is enough
    // for a refusal.
    resource.directory[0].packedSize = resource.scratchSize + 1;
    EXPECT_EQ(FromArchive("small"), "<none>");
}

}  // namespace

namespace {

// Compressed entries made by another LZO1X compressor (python3-lzo, LZO1X-999 and LZO1X-1) read
// back the same, both through CResource and through jqtool unpack; an archive made by jqtool pack
// reads back too.
TEST_F(ResourceTest, ArchivesFromOtherCompressorsAndFromPack) {
    WriteFile("in/ramp.btm", Pattern(614400));
    WriteFile("in/text.txt", std::string(3000, 'z') + "end");
    WriteFile("in/tiny", "t");
    ASSERT_EQ(Shell(Quote(JQTOOL) + " pack packed.dat in/ramp.btm in/text.txt in/tiny"), 0);
    ASSERT_EQ(resource.Open("packed.dat"), 1);
    EXPECT_EQ(ArchiveEntryCompressed(resource.directory[0]), true);
    EXPECT_EQ(Fetch("ramp.btm"), Pattern(614400));
    EXPECT_EQ(Fetch("TEXT.TXT"), ReadFile("in/text.txt"));
    EXPECT_EQ(Fetch("tiny"), "t");
    // Needed before py.dat can be opened, since an open resource would go on serving packed.dat.
    resource.Close();

    std::string python = LzoPython();
    // Skips just the second half; the checks on the packed archive have run by now.
    if (python.empty()) GTEST_SKIP() << "python3-lzo is not installed";
    // Writes the same layout as BuildArchive, with the module's own header left off the streams.
    // An entry that does not shrink is stored plain, with flag 0 and packed size 0. "fast.btm" has
    // no file in in/: it is ramp.btm compressed again at level 1.
    WriteFile("make.py", R"(import lzo, struct, sys
names = ["ramp.btm", "text.txt", "tiny", "fast.btm"]
datas = [open("in/" + n, "rb").read() for n in names[:3]] + [open("in/ramp.btm", "rb").read()]
levels = [9, 9, 9, 1]
out = open("py.dat", "wb")
out.write(struct.pack("<i", len(names)))
stored = []
for n, d, level in zip(names, datas, levels):
    c = lzo.compress(d, level, False)
    if len(c) < len(d):
        out.write(n.encode().ljust(12, b"\0") + struct.pack("<Iii", 1, len(d), len(c)))
        stored.append(c)
    else:
        out.write(n.encode().ljust(12, b"\0") + struct.pack("<Iii", 0, len(d), 0))
        stored.append(d)
for s in stored:
    out.write(s)
)");
    ASSERT_EQ(Shell(Quote(python) + " make.py"), 0);
    ASSERT_EQ(resource.Open("py.dat"), 1);
    EXPECT_EQ(ArchiveEntryCompressed(resource.directory[0]), true);
    EXPECT_EQ(ArchiveEntryCompressed(resource.directory[1]), true);
    // Both entries hold the same data, so differing packed sizes show that two compressors were at
    // work.
    EXPECT_NE(resource.directory[3].packedSize, resource.directory[0].packedSize);  // LZO1X-1, not -999
    EXPECT_EQ(Fetch("ramp.btm"), Pattern(614400));
    EXPECT_EQ(Fetch("fast.btm"), Pattern(614400));
    EXPECT_EQ(Fetch("text.txt"), ReadFile("in/text.txt"));
    EXPECT_EQ(Fetch("tiny"), "t");

    ASSERT_EQ(Shell(Quote(JQTOOL) + " unpack py.dat out"), 0);
    for (const char* name : {"ramp.btm", "text.txt", "tiny"})
        EXPECT_EQ(ReadFile(fs::path("out") / name), ReadFile(fs::path("in") / name)) << name;
    // Checked against the pattern, as there is no in/fast.btm to compare with.
    EXPECT_EQ(ReadFile("out/fast.btm"), Pattern(614400));
}

}  // namespace
