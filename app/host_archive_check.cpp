// SPDX-License-Identifier: GPL-2.0-or-later
// The archive read as the program reads it, through the format's own layout and decompression.
#include "app/host_archive_check.h"

#include <cstdint>
#include <vector>

#include "format/archive.h"
#include "machine/host_files.h"
#include "machine/host_text.h"

namespace {

// Reads a whole archive file into memory and checks it in the order the format needs: count,
// directory, layout, then the entries one after another. Each stage rests on the one before, since
// the count sizes the directory and the layout gives the offsets that decompression starts from.
// The first check that fails returns its line of text at once, and an empty string means that no
// check failed.
constexpr uint64_t kArchiveMostBytes = INT32_MAX;   // its offsets and sizes are 32-bit

// A name may fill its whole field with no zero after it, so the scan stops at the field's size as
// well as at a zero.
std::string EntryName(const ArchiveEntry& entry) {
    size_t n = 0;
    while (n < sizeof entry.name && entry.name[n] != 0) ++n;
    return std::string(entry.name, n);
}

}  // namespace

std::string ArchiveProblem(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    const std::string what = "jqreader: " + HostQuoted(path);
    if (path.empty()) return {};
    if (!HostReadFile(path, kArchiveMostBytes, "an archive", &bytes, &why)) return what + " cannot be read: " + why;
    ByteView file(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!ArchiveReadCount(file, &count)) return what + " is not an issue archive: it is shorter than the 4-byte entry count";
    // The count comes from the file and sizes both vectors below, so it is held against the file's
    // length before anything is allocated from it.
    if (!ArchiveDirectoryFits(count, int64_t(bytes.size())))
        return what + " is not an issue archive: its entry count " + std::to_string(count) + " does not fit the file";
    std::vector<ArchiveEntry> directory(static_cast<size_t>(count));
    std::vector<int32_t> offsets(static_cast<size_t>(count));
    if (!ArchiveReadDirectory(file.Sub(ARCHIVE_HEADER_BYTES, size_t(count) * ARCHIVE_ENTRY_BYTES), count,
                              directory.data()))
        return what + " is not an issue archive: its directory is cut short";
    ArchiveLayout(directory.data(), count, int64_t(bytes.size()), offsets.data());
    int32_t outside = 0;
    // A negative offset marks an entry whose stored bytes are not inside the file. The comparison
    // adds 1 for each: offsets 40, -1, -1 give 2.
    for (int32_t offset : offsets) outside += offset < 0;
    if (outside > 0)
        return what + " is damaged: the stored bytes of " + std::to_string(outside) + " of its " +
               std::to_string(count) + " entries do not lie inside it";
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < count; ++i) {
        const ArchiveEntry& entry = directory[size_t(i)];
        const std::string name = "entry '" + HostQuoted(EntryName(entry)) + "'";
        if (!ArchiveEntryDeliverable(entry, offsets[size_t(i)]))
            return what + " is damaged: " + name + " has a size of " + std::to_string(entry.size) +
                   " that cannot be delivered";
        // An entry stored as it is needs no trial run: its place and size have been checked by
        // now.
        if (!ArchiveEntryCompressed(entry)) continue;
        // One buffer serves all the compressed entries, set to the declared size before each
        // trial.
        out.resize(size_t(entry.size));
        if (!ArchiveDecompress(bytes.data() + offsets[size_t(i)], entry.packedSize, out.data(), entry.size))
            return what + " is damaged: the LZO1X data of " + name + " does not decompress to its size " +
                   std::to_string(entry.size);
    }
    return {};
}
