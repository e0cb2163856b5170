// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/host_code_page.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/screen.h"
#include "format/archive.h"
#include "machine/host_files.h"

namespace {

constexpr const char* kEntry = "codepage.txt";
constexpr int32_t kMostBytes = 256;   // one line holding a name; anything longer is no code page

// Where the drive shows `name`: a mount of that name, else the root folder's entry of that name
// whatever its case. Empty when neither has one.
std::string DrivePath(const DriveConfig& drive, const std::string& folder, const char* name) {
    if (folder.empty())
        for (const DriveMount& mount : drive.mounts)
            if (strcasecmp(mount.name.c_str(), name) == 0) return mount.host;
    std::string inside = folder.empty() ? drive.root : folder;
    if (inside.empty()) return {};
    std::string found;
    if (DIR* dir = opendir(inside.c_str())) {
        while (dirent* e = readdir(dir))
            if (strcasecmp(e->d_name, name) == 0) {
                found = inside + "/" + e->d_name;
                break;
            }
        closedir(dir);
    }
    return found;
}

bool ReadAt(int fd, int64_t offset, void* out, size_t count) {
    return pread(fd, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// The entry's bytes from the open archive, as CResource delivers them.
bool EntryBytes(int fd, std::vector<uint8_t>* out) {
    struct stat st;
    uint8_t header[ARCHIVE_HEADER_BYTES];
    int32_t count = 0;
    if (fstat(fd, &st) != 0 || !ReadAt(fd, 0, header, sizeof header) ||
        !ArchiveReadCount(ByteView(header, sizeof header), &count) || !ArchiveDirectoryFits(count, st.st_size))
        return false;
    std::vector<uint8_t> records(static_cast<size_t>(count) * ARCHIVE_ENTRY_BYTES);
    std::vector<ArchiveEntry> directory(static_cast<size_t>(count));
    std::vector<int32_t> offsets(static_cast<size_t>(count));
    if (!ReadAt(fd, ARCHIVE_HEADER_BYTES, records.data(), records.size()) ||
        !ArchiveReadDirectory(ByteView(records.data(), records.size()), count, directory.data()))
        return false;
    ArchiveLayout(directory.data(), count, st.st_size, offsets.data());
    int32_t i = 0;
    while (i < count && !ResourceNamesMatch(directory[i].name, kEntry)) i++;
    if (i == count) return false;
    const ArchiveEntry& entry = directory[i];
    const int32_t stored = ArchiveStoredLength(entry);
    if (!ArchiveEntryDeliverable(entry, offsets[i]) || entry.size > kMostBytes || stored > kMostBytes) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(stored));
    if (!ReadAt(fd, offsets[i], bytes.data(), bytes.size())) return false;
    if (!ArchiveEntryCompressed(entry)) {
        *out = std::move(bytes);
        return true;
    }
    out->assign(static_cast<size_t>(entry.size), 0);
    return ArchiveLzoReady() && ArchiveDecompress(bytes.data(), stored, out->data(), entry.size);
}

bool ArchiveEntryBytes(const std::string& path, std::vector<uint8_t>* out) {
    std::string why;
    int fd = HostOpenRegular(path, &why);
    if (fd < 0) return false;
    bool ok = EntryBytes(fd, out);
    close(fd);
    return ok;
}

}  // namespace

bool ReadIssueCodePage(const DriveConfig& drive, std::string* name) {
    std::vector<uint8_t> bytes;
    std::string archive = DrivePath(drive, "", ARCHIVE_NAME), why;
    if (archive.empty() || !ArchiveEntryBytes(archive, &bytes)) {
        std::string data = DrivePath(drive, "", "data");
        std::string loose = data.empty() ? "" : DrivePath(drive, data, kEntry);
        if (loose.empty() || !HostReadFile(loose, kMostBytes, "a code page's name", &bytes, &why)) return false;
    }
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.find_first_of("\r\n");
    text = text.substr(0, end);
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    *name = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    return true;
}

int IssueTextCodePage(const DriveConfig& drive) {
    std::string name;
    int number = ReadIssueCodePage(drive, &name) ? TextCodePageNumber(name) : 0;
    return number != 0 ? number : 437;
}
