/*
 * Opens an issue, either a folder of loose files or one archive, and hands out its resources by
 * name. Open decides which it is: a folder leaves only a sorted list of file names, an archive is
 * read whole into memory with its directory and one offset per entry. Fetch then reads the loose
 * file from disk, or copies or decompresses the entry out of the held bytes. Both ways compare
 * names with ResourceNamesMatch on 12-character padded names and stop at the first match, so order
 * decides between duplicates. Open has to succeed before the other calls mean anything.
 */
#include "tools/issue_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Reads in 64 KiB blocks and checks the total after each one, so an oversized file is given up
// soon after it passes INT32_MAX instead of being read to its end. On failure *out may still hold
// the part read so far.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    out->clear();
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        out->insert(out->end(), block, block + got);
        if (out->size() > static_cast<size_t>(INT32_MAX)) {
            std::fclose(f);
            *error = "larger than 2 GiB";
            return false;
        }
    }
    // A zero from fread means end of file or an error alike; only ferror tells them apart, and it
    // must be asked before the stream is closed.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) *error = "read error";
    return !failed;
}

// An entry's name as a string: up to its zero byte, or all 12 characters.
std::string EntryName(const ArchiveEntry& entry) {
    // A name that fills the field has no zero byte inside it, so the length bound is what stops
    // the scan.
    size_t n = 0;
    while (n < ARCHIVE_NAME_LENGTH && entry.name[n] != 0) n++;
    return std::string(entry.name, n);
}

// The first 12 characters of a requested name, zero-padded, for ResourceNamesMatch.
void Padded(const std::string& name, char out[ARCHIVE_NAME_LENGTH + 1]) {
    // Clearing one byte more than the name length keeps the result terminated even when all 12
    // characters are used. A longer name is cut: "mainmenu2.jqa" (13 characters) becomes
    // "mainmenu2.jq".
    std::memset(out, 0, ARCHIVE_NAME_LENGTH + 1);
    std::memcpy(out, name.data(), name.size() < ARCHIVE_NAME_LENGTH ? name.size() : ARCHIVE_NAME_LENGTH);
}

}  // namespace

// Makes a name fit for a message: bytes outside printable ASCII become \xNN, so 0xE9 shows as
// \xE9. The backslash is escaped too, as \x5C, so a name that really contains "\xE9" cannot be
// mistaken for that byte.
std::string PrintableName(const std::string& name) {
    if (name.empty()) return "\"\"";
    std::string shown;
    // Unsigned, because a negative char would be widened with its sign and print as \xFFFFFFE9.
    for (unsigned char c : name) {
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

bool IssueSource::Open(const std::string& path, std::string* error) {
    path_ = path;
    std::error_code ec;
    // A path that does not exist is simply no directory here; it goes on to the archive branch,
    // where ReadWhole gives the reason.
    if (fs::is_directory(path, ec)) {
        archive_ = false;
        files_.clear();
        for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
            // A separate code, so that one file whose status cannot be read is left out without
            // making the whole listing look failed.
            std::error_code ignored;
            if (e.is_regular_file(ignored)) files_.push_back(e.path().filename().string());
        }
        if (ec) {
            *error = path + ": cannot list the folder: " + ec.message();
            return false;
        }
        // Folder iteration has no fixed order. Sorting makes Fetch choose the same file each time
        // when two names match.
        std::sort(files_.begin(), files_.end());
        return true;
    }
    archive_ = true;
    std::string why;
    if (!ReadWhole(path, &bytes_, &why)) {
        *error = "cannot read " + path + ": " + why;
        return false;
    }
    // The reader refuses such an archive and reads everything from "data\" instead.
    ByteView file(bytes_.data(), bytes_.size());
    int32_t count = 0;
    if (!ArchiveReadCount(file, &count)) {
        *error = path + ": not an archive: shorter than the 4-byte entry count";
        return false;
    }
    // The count comes straight from the file, so it is checked against the file's size before it
    // sizes the two vectors below.
    if (!ArchiveDirectoryFits(count, static_cast<int64_t>(bytes_.size()))) {
        *error = path + ": not an archive: entry count " + std::to_string(count) + " does not fit the file";
        return false;
    }
    directory_.resize(count);
    offsets_.resize(count);
    if (!ArchiveReadDirectory(file.Sub(ARCHIVE_HEADER_BYTES, static_cast<size_t>(count) * ARCHIVE_ENTRY_BYTES), count,
                              directory_.data())) {
        *error = path + ": not an archive: directory cut short";
        return false;
    }
    // offsets_ runs parallel to directory_; Fetch takes a negative offset as an entry whose bytes
    // lie outside the archive.
    ArchiveLayout(directory_.data(), count, static_cast<int64_t>(bytes_.size()), offsets_.data());
    return true;
}

// MISSING means no name matched and leaves *why alone; BROKEN means the first match could not be
// read and *why says how. A broken match ends the search, so a later duplicate never stands in for
// it.
IssueSource::Result IssueSource::Fetch(const std::string& name, std::vector<uint8_t>* out, std::string* why) const {
    char wanted[ARCHIVE_NAME_LENGTH + 1];
    Padded(name, wanted);
    out->clear();
    if (!archive_) {
        // Only names of at most 12 characters can be reached through "data\".
        for (const std::string& file : files_) {
            // Padded would cut a longer file name to 12 characters, and it could then match a
            // request for a different, shorter name.
            if (file.size() > ARCHIVE_NAME_LENGTH) continue;
            char have[ARCHIVE_NAME_LENGTH + 1];
            Padded(file, have);
            if (!ResourceNamesMatch(have, wanted)) continue;
            std::string error;
            if (!ReadWhole((fs::path(path_) / file).string(), out, &error)) {
                *why = "the file cannot be read: " + error;
                return BROKEN;
            }
            return FOUND;
        }
        return MISSING;
    }
    for (size_t i = 0; i < directory_.size(); i++) {
        const ArchiveEntry& entry = directory_[i];
        if (!ResourceNamesMatch(entry.name, wanted)) continue;
        // Later entries of the same name are never tried.
        if (offsets_[i] < 0) {
            *why = "its stored bytes do not lie inside the archive";
            return BROKEN;
        }
        // Must come before entry.size is used to size the output buffer.
        if (!ArchiveEntryDeliverable(entry, offsets_[i])) {
            *why = "its size " + std::to_string(entry.size) + " cannot be delivered";
            return BROKEN;
        }
        int32_t stored = ArchiveStoredLength(entry);
        ByteView bytes = ByteView(bytes_.data(), bytes_.size()).Sub(offsets_[i], stored);
        // Both ways of filling the buffer write in place, so it needs its full size first.
        out->assign(static_cast<size_t>(entry.size), 0);
        bool ok = ArchiveEntryCompressed(entry)
                      ? ArchiveDecompress(bytes.Data(), entry.packedSize, out->data(), entry.size)
                      : bytes.Bytes(0, out->data(), out->size());
        if (!ok) {
            // A failed decompression may have written part of the data; the caller gets nothing
            // rather than a fragment.
            out->clear();
            *why = ArchiveEntryCompressed(entry) ? "its LZO1X data does not decompress to its size " +
                                                       std::to_string(entry.size)
                                                 : "its bytes run past the end of the archive";
            return BROKEN;
        }
        return FOUND;
    }
    return MISSING;
}

// Pairs each repeated name with its first occurrence, counting from 1: matches at indexes 0, 2 and
// 4 give "1 and 3" and "1 and 5". Only an archive fills directory_, so a folder opened on a new
// object reports nothing.
std::vector<std::string> IssueSource::DirectoryProblems() const {
    std::vector<std::string> problems;
    for (size_t i = 0; i < directory_.size(); i++) {
        // Needs no bound, because the search reaches entry i itself at the latest and a name
        // matches itself.
        size_t first = 0;
        while (!ResourceNamesMatch(directory_[first].name, directory_[i].name)) first++;
        if (first != i)
            problems.push_back(PrintableName(EntryName(directory_[i])) + ": archive entries " +
                               std::to_string(first + 1) + " and " + std::to_string(i + 1) +
                               " have the same name; only the first can be fetched");
    }
    return problems;
}
