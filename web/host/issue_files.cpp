// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/host/issue_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "app/screen.h"
#include "machine/host_files.h"

namespace {

// The largest loose file the host reads: what an archive's entry may hold.
constexpr uint64_t kLooseMostBytes = INT32_MAX;

// Folds only A to Z, so the result does not depend on the locale; other bytes must match exactly.
bool SameName(std::string a, std::string b) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s;
    };
    return lower(std::move(a)) == lower(std::move(b));
}

// The entry of `folder` named `name` whatever its case, as the drive finds names; "" when none.
std::string FindIn(const std::string& folder, const std::string& name) {
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir))
            if (SameName(e->d_name, name)) {
                // Uses the spelling found on disk, not the one asked for, so the path also opens
                // where case matters. The first match in directory order wins.
                found = folder + "/" + e->d_name;
                break;
            }
        closedir(dir);
    }
    return found;
}

// pread may return fewer bytes than asked, so it is repeated until count is used up; an error or
// the end of the file before that gives false. The descriptor's own position is not moved.
bool ReadAt(int descriptor, int64_t offset, size_t count, uint8_t* out) {
    while (count > 0) {
        ssize_t got = pread(descriptor, out, count, offset);
        if (got <= 0) return false;
        out += got;
        offset += got;
        count -= size_t(got);
    }
    return true;
}

}  // namespace

IssueFiles::IssueFiles(std::string folder) : folder_(std::move(folder)) {
    std::string path = FindIn(folder_, ARCHIVE_NAME), why;
    // With no archive to open, directory_ stays empty and lookups go to the loose files.
    if (path.empty() || (archive_ = HostOpenRegular(path, &why)) < 0) return;
    // As the reader opens it: a count that fits the file and a directory it can read, else no
    // archive at all and every name from data/.
    off_t length = lseek(archive_, 0, SEEK_END);
    uint8_t header[ARCHIVE_HEADER_BYTES];
    int32_t count = 0;
    // The order matters: the count is checked against the file's length before it sizes any
    // buffer, so a damaged header cannot ask for a huge allocation.
    if (length >= 0 && ReadAt(archive_, 0, sizeof header, header) &&
        ArchiveReadCount(ByteView(header, sizeof header), &count) && ArchiveDirectoryFits(count, length)) {
        std::vector<uint8_t> raw(size_t(count) * ARCHIVE_ENTRY_BYTES);
        directory_.resize(size_t(count));
        if (ReadAt(archive_, ARCHIVE_HEADER_BYTES, raw.size(), raw.data()) &&
            ArchiveReadDirectory(ByteView(raw.data(), raw.size()), count, directory_.data())) {
            // Runs parallel to directory_: Entry uses one index for both.
            offsets_.resize(size_t(count));
            ArchiveLayout(directory_.data(), count, length, offsets_.data());
            // The descriptor stays open, because FetchArchived reads entries on demand.
            return;
        }
    }
    // A failed read may have left half-filled entries; without them Entry finds nothing. The -1
    // below keeps the destructor from closing the descriptor again.
    directory_.clear();
    close(archive_);
    archive_ = -1;
}

IssueFiles::~IssueFiles() {
    if (archive_ >= 0) close(archive_);
}

bool IssueFiles::Fetch(const std::string& name, std::vector<uint8_t>* out) const {
    // The archive wins over data/. The loose file is also tried when the archived entry cannot be
    // read or unpacked, not just when it is missing.
    return FetchArchived(name, out) || FetchLoose(name, out);
}

bool IssueFiles::Has(const std::string& name) const {
    int32_t offset = -1;
    // Tests only that the entry is deliverable; its bytes are neither read nor unpacked here.
    if (Entry(name, &offset)) return true;
    std::string path = LoosePath(name), why;
    // A loose file counts only if it can really be opened, and the descriptor is closed again at
    // once.
    int descriptor = path.empty() ? -1 : HostOpenRegular(path, &why);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

// The first entry of the name, when the reader can deliver it.
const ArchiveEntry* IssueFiles::Entry(const std::string& name, int32_t* offset) const {
    auto it = std::find_if(directory_.begin(), directory_.end(),
                           [&](const ArchiveEntry& e) { return ResourceNamesMatch(e.name, name.c_str()); });
    if (it == directory_.end()) return nullptr;
    *offset = offsets_[size_t(it - directory_.begin())];
    // Only the first match is considered: if it is not deliverable, a later entry of the same name
    // is not tried.
    return ArchiveEntryDeliverable(*it, *offset) ? &*it : nullptr;
}

std::string IssueFiles::LoosePath(const std::string& name) const {
    std::string data = FindIn(folder_, "data");
    // The name is cut to ARCHIVE_NAME_LENGTH characters before the search, so a longer one finds
    // the file with the shortened name.
    return data.empty() ? "" : FindIn(data, name.substr(0, ARCHIVE_NAME_LENGTH));
}

bool IssueFiles::FetchArchived(const std::string& name, std::vector<uint8_t>* out) const {
    int32_t offset = -1;
    const ArchiveEntry* entry = Entry(name, &offset);
    if (!entry) return false;
    std::vector<uint8_t> stored(size_t(ArchiveStoredLength(*entry)));
    if (!ReadAt(archive_, offset, stored.size(), stored.data())) return false;
    if (!ArchiveEntryCompressed(*entry)) {
        *out = std::move(stored);
        return true;
    }
    // Sized to the unpacked length beforehand, as ArchiveDecompress writes into this memory. If it
    // fails, out has already been changed.
    out->assign(size_t(entry->size), 0);
    return ArchiveDecompress(stored.data(), entry->packedSize, out->data(), entry->size);
}

bool IssueFiles::FetchLoose(const std::string& name, std::vector<uint8_t>* out) const {
    std::string path = LoosePath(name), why;
    return !path.empty() && HostReadFile(path, kLooseMostBytes, "an issue file", out, &why);
}
