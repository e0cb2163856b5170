// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged archives: what CResource::Open answers and what a fetch of one name then delivers.
#include <cstdlib>
#include <cstring>

#include "res/resource.h"
#include "tests/system/malformed/malformed.h"
#include "tests/support/run_program.h"

namespace malformed {
namespace {

enum class Outcome {
    kRefused,     // Open answers 0 and the resource stays closed; the shell goes loose-file
    kDelivered,   // the name is fetched from the archive with exactly `content`
    kLoose,       // the archive does not deliver it; the loose file data/<name> is fetched
    kExits,       // neither source delivers: Load ends the program with status 1, silently
};

struct ArchiveRow {
    const char* what;
    Bytes archive;
    const char* name;
    Outcome outcome;
    Bytes content;   // kDelivered: the entry's bytes; kLoose: the loose file's
};

Bytes Count(int32_t count, size_t padding) {
    Bytes out;
    Put32(&out, count);
    out.resize(out.size() + padding, 0);
    return out;
}

// Edits one directory field of an archive: entry i, field offset 12 (flags), 16 (size), 20 (packed).
Bytes Patched(Bytes archive, int entry, int field, int32_t value) {
    Set32(&archive, 4 + 24 * static_cast<size_t>(entry) + field, value);
    return archive;
}

std::vector<ArchiveRow> Rows() {
    const Bytes repeated(2000, 'r');
    const Bytes packed = Archive({{"p.bin", repeated, true}});
    Bytes garbage = packed;
    for (size_t k = 4 + 24; k < garbage.size(); k++) garbage[k] = static_cast<uint8_t>(0xEE ^ k);
    Bytes cut = Archive({{"a.txt", Str("alpha"), false}, {"b.txt", Str("beta"), false}});
    cut.resize(cut.size() - 2);
    return {
        // Fewer than four bytes: there is no entry count.
        {"empty file", {}, "a.txt", Outcome::kRefused, {}},
        {"three bytes", {1, 0, 0}, "a.txt", Outcome::kRefused, {}},
        // A count that is not positive counts as a directory that cannot be allocated.
        {"entry count 0", Count(0, 40), "a.txt", Outcome::kRefused, {}},
        {"entry count -1", Count(-1, 40), "a.txt", Outcome::kRefused, {}},
        // A count whose directory cannot fit in the file is refused before anything is sized by it.
        {"entry count 0x7fffffff", Count(0x7fffffff, 100), "a.txt", Outcome::kRefused, {}},
        {"directory cut short", Count(2, 30), "a.txt", Outcome::kRefused, {}},
        // The data runs past the file's end: the directory is fine, the entry cannot be read.
        {"last entry cut short", cut, "b.txt", Outcome::kExits, {}},
        {"entry before the cut one", cut, "a.txt", Outcome::kDelivered, Str("alpha")},
        {"negative size", Patched(Archive({{"a.txt", Str("alpha"), false}}), 0, 16, -5), "a.txt", Outcome::kExits, {}},
        // An entry with a broken length hides where every later entry starts.
        {"entry after a negative packed size",
         Patched(Archive({{"a.bin", repeated, true}, {"b.txt", Str("beta"), false}}), 0, 20, -1), "b.txt",
         Outcome::kExits, {}},
        {"compressed, size larger than the stream could give", Patched(packed, 0, 16, 0x7ffffff0), "p.bin",
         Outcome::kExits, {}},
        {"compressed, decompresses short of its size", Patched(packed, 0, 16, 2001), "p.bin", Outcome::kExits, {}},
        {"compressed, decompresses past its size", Patched(packed, 0, 16, 1999), "p.bin", Outcome::kExits, {}},
        {"compressed, stream is garbage", garbage, "p.bin", Outcome::kExits, {}},
        // A damaged entry of the archive falls back on the loose file of the same name.
        {"damaged entry with a loose file beside it", Patched(packed, 0, 16, 2001), "loose.bin", Outcome::kLoose,
         Str("from data")},
        // Flags: only bit 0 means compressed; the rest are ignored.
        {"flags with every other bit set", Patched(Archive({{"a.txt", Str("alpha"), false}}), 0, 12, -2), "a.txt",
         Outcome::kDelivered, Str("alpha")},
        // Of two entries of one name (case folded), only the first can be fetched.
        {"two entries of one name",
         Archive({{"SAME.TXT", Str("first"), false}, {"same.txt", Str("second"), false}}), "Same.txt",
         Outcome::kDelivered, Str("first")},
        // A name of 12 characters has no terminator; a longer request is taken as its first 12.
        {"name of exactly 12 characters", Archive({{"abcdefgh.txt", Str("twelve"), false}}), "abcdefgh.txtXYZ",
         Outcome::kDelivered, Str("twelve")},
        // Names from documents never reach the host's folders outside data/.
        {"name climbing out of data", Archive({{"a.txt", Str("alpha"), false}}), "..\\secret.txt", Outcome::kExits,
         {}},
        {"empty entry", Archive({{"empty", {}, false}}), "empty", Outcome::kDelivered, {}},
    };
}

class ArchiveTable : public Folder {};

TEST_F(ArchiveTable, EachDamagedArchiveHasItsOutcome) {
    Write("data/loose.bin", Str("from data"));
    Write("secret.txt", Str("outside"));
    for (const ArchiveRow& row : Rows()) {
        SCOPED_TRACE(row.what);
        Write("bad.dat", row.archive);
        if (std::strcmp(row.name, "loose.bin") == 0) {
            // The damaged entry is stored under the loose file's name.
            Bytes renamed = row.archive;
            std::memcpy(renamed.data() + 4, "loose.bin\0\0\0", 12);
            Write("bad.dat", renamed);
        }
        CResource resource;
        int opened = resource.Open("bad.dat");
        if (row.outcome == Outcome::kRefused) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(resource.opened, 0);
            EXPECT_EQ(resource.directory, nullptr);
            EXPECT_EQ(resource.file, -1);
            continue;
        }
        ASSERT_EQ(opened, 1);
        if (row.outcome == Outcome::kExits) {
            // A name that climbs out of data\ is not even tried in the folder: nothing to report.
            const char* report = std::strstr(row.name, "..") ? "^$" : testsupport::kOnlyTheFailedOpenReport;
            EXPECT_EXIT(resource.Load(row.name), ::testing::ExitedWithCode(1), report);
            continue;
        }
        int32_t length = -1;
        uint8_t* fromArchive = resource.LoadFromArchive(row.name, &length);
        EXPECT_EQ(fromArchive != nullptr, row.outcome == Outcome::kDelivered);
        std::free(fromArchive);
        uint8_t* bytes = resource.Load(row.name, &length);
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(length, static_cast<int32_t>(row.content.size()));
        EXPECT_EQ(Bytes(bytes, bytes + length), row.content);
        EXPECT_EQ(resource.Release(row.name), 1);
    }
}

}  // namespace
}  // namespace malformed
