// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/host_issue_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/screen.h"
#include "machine/host_files.h"
#include "machine/host_text.h"

namespace {

// Opens the drive's archive once, keeps its descriptor, directory and offsets, and serves entries
// by name, with the loose file under data as the fallback. The constructor ends either with all
// three in place or with descriptor -1 and an empty directory, in which case lookups find nothing
// and go on to the loose file. Fetching and checking share the same deliverability test and reads.
// Those reads name their own offset, so they do not depend on a file position left by an earlier
// call.
bool ReadAt(int descriptor, int64_t offset, size_t count, uint8_t* out) {
    while (count > 0) {
        ssize_t got = pread(descriptor, out, count, offset);
        // A short read is continued, but 0 means the file ended before `count` bytes were there,
        // which fails just as an error does.
        if (got <= 0) return false;
        out += got;
        offset += got;
        count -= size_t(got);
    }
    return true;
}

// Stops at the field's end too, since a name that fills it has no zero after it.
std::string EntryName(const ArchiveEntry& entry) {
    size_t n = 0;
    while (n < sizeof entry.name && entry.name[n] != 0) ++n;
    return std::string(entry.name, n);
}

}  // namespace

IssueFiles::IssueFiles(const DriveConfig& drive)
    : drive_(drive), archivePath_(DriveHostPath(drive, ARCHIVE_NAME)) {
    // Leaves refused_ empty: a drive without an archive is no problem to report.
    if (archivePath_.empty()) return;
    // As the reader opens it: a count that fits the file and a directory it can read, else no
    // archive at all and every name from data/.
    archive_ = HostOpenRegular(archivePath_, &refused_);
    if (archive_ < 0) {
        refused_ = "cannot be read: " + refused_;
        return;
    }
    struct stat st;
    uint8_t header[ARCHIVE_HEADER_BYTES];
    int32_t count = 0;
    // The conditions run left to right, each needing the last: the header must be read before the
    // count is taken from it, and the count must fit the file before the directory is sized.
    if (fstat(archive_, &st) != 0 || !ReadAt(archive_, 0, sizeof header, header) ||
        !ArchiveReadCount(ByteView(header, sizeof header), &count)) {
        refused_ = "is not an issue archive: it is shorter than the 4-byte entry count";
    } else if (!ArchiveDirectoryFits(count, st.st_size)) {
        refused_ = "is not an issue archive: its entry count " + std::to_string(count) + " does not fit the file";
    } else {
        std::vector<uint8_t> raw(size_t(count) * ARCHIVE_ENTRY_BYTES);
        directory_.resize(size_t(count));
        if (ReadAt(archive_, ARCHIVE_HEADER_BYTES, raw.size(), raw.data()) &&
            ArchiveReadDirectory(ByteView(raw.data(), raw.size()), count, directory_.data())) {
            offsets_.resize(size_t(count));
            ArchiveLayout(directory_.data(), count, st.st_size, offsets_.data());
            // The one way out with the archive left open; the other branches fall through to the
            // clean-up below.
            return;
        }
        refused_ = "is not an issue archive: its directory is cut short";
    }
    // An empty directory makes Find return -1 for any name, and the descriptor set to -1 keeps the
    // destructor from closing it a second time.
    directory_.clear();
    close(archive_);
    archive_ = -1;
}

IssueFiles::~IssueFiles() {
    if (archive_ >= 0) close(archive_);
}

bool IssueFiles::Fetch(const std::string& name, std::vector<uint8_t>* out, uint64_t most) const {
    out->clear();
    int32_t i = Find(name);
    if (i >= 0 && Deliverable(i)) {
        // An entry over the limit ends the search with no look in data. An entry that fails to
        // read or decompress does fall through to the loose file.
        if (uint64_t(directory_[size_t(i)].size) > most) return false;
        if (FetchArchived(i, out)) return true;
    }
    std::string path = LoosePath(name), why;
    return !path.empty() && HostReadFile(path, most, "an issue file", out, &why);
}

// Decides from the directory and offsets without reading or decompressing the entry. For a loose
// file, opening it is the test, and the descriptor is closed again at once.
bool IssueFiles::Has(const std::string& name) const {
    int32_t i = Find(name);
    if (i >= 0 && Deliverable(i)) return true;
    std::string path = LoosePath(name), why;
    int descriptor = path.empty() ? -1 : HostOpenRegular(path, &why);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

std::string IssueFiles::ArchiveProblem() const {
    if (archivePath_.empty()) return {};
    const std::string what = "jqreader: " + HostQuoted(archivePath_) + " ";
    // The constructor's reason is worded to follow the quoted path, so the two join into one
    // sentence.
    if (!refused_.empty()) return what + refused_;
    const int32_t count = int32_t(directory_.size());
    int32_t outside = 0;
    for (int32_t offset : offsets_) outside += offset < 0;
    if (outside > 0)
        return what + "is damaged: the stored bytes of " + std::to_string(outside) + " of its " +
               std::to_string(count) + " entries do not lie inside it";
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < count; ++i) {
        const ArchiveEntry& entry = directory_[size_t(i)];
        const std::string name = "entry '" + HostQuoted(EntryName(entry)) + "'";
        if (!Deliverable(i))
            return what + "is damaged: " + name + " has a size of " + std::to_string(entry.size) +
                   " that cannot be delivered";
        // Only compressed entries are fetched here; for the others the layout and size checks are
        // the whole test.
        if (ArchiveEntryCompressed(entry) && !FetchArchived(i, &out))
            return what + "is damaged: the LZO1X data of " + name + " does not decompress to its size " +
                   std::to_string(entry.size);
    }
    return {};
}

// A linear search in directory order, so the first of two equal names wins. The index returned is
// good for both directory_ and offsets_, which run in parallel.
int32_t IssueFiles::Find(const std::string& name) const {
    for (size_t i = 0; i < directory_.size(); ++i)
        if (ResourceNamesMatch(directory_[i].name, name.c_str())) return int32_t(i);
    return -1;
}

bool IssueFiles::Deliverable(int32_t i) const {
    return ArchiveEntryDeliverable(directory_[size_t(i)], offsets_[size_t(i)]);
}

// Call only after Deliverable(i) has returned true, as both callers do: the offset and sizes are
// used here without another check.
bool IssueFiles::FetchArchived(int32_t i, std::vector<uint8_t>* out) const {
    const ArchiveEntry& entry = directory_[size_t(i)];
    std::vector<uint8_t> stored(size_t(ArchiveStoredLength(entry)));
    if (!ReadAt(archive_, offsets_[size_t(i)], stored.size(), stored.data())) return false;
    if (!ArchiveEntryCompressed(entry)) {
        *out = std::move(stored);
        return true;
    }
    // The buffer gets its full declared size first, because the decompressor writes through a bare
    // pointer and is told that same size.
    out->assign(size_t(entry.size), 0);
    return ArchiveDecompress(stored.data(), entry.packedSize, out->data(), entry.size);
}

// CResource asks the drive for "data\" and the name's first 12 characters.
std::string IssueFiles::LoosePath(const std::string& name) const {
    // A longer name is cut to the archive's name length, so the loose file has to bear the
    // shortened name.
    return DriveHostPath(drive_, "data\\" + name.substr(0, ARCHIVE_NAME_LENGTH));
}
