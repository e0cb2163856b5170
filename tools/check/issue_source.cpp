#include "tools/check/issue_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The first 12 characters of a requested name, zero-padded, for ResourceNamesMatch.
void Padded(const std::string& name, char out[ARCHIVE_NAME_LENGTH + 1]) {
    std::memset(out, 0, ARCHIVE_NAME_LENGTH + 1);
    std::memcpy(out, name.data(), name.size() < ARCHIVE_NAME_LENGTH ? name.size() : ARCHIVE_NAME_LENGTH);
}

}  // namespace

bool IssueSource::Open(const std::string& path, std::string* error) {
    path_ = path;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        archive_ = false;
        files_.clear();
        for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
            std::error_code ignored;
            if (e.is_regular_file(ignored)) files_.push_back(e.path().filename().string());
        }
        if (ec) {
            *error = path + ": cannot list the folder: " + ec.message();
            return false;
        }
        std::sort(files_.begin(), files_.end());
        return true;
    }
    archive_ = true;
    std::string why;
    switch (host_.Read(path, &why)) {
    case HostArchive::READ:
        return true;
    case HostArchive::UNREADABLE:
        *error = "cannot read " + path + ": " + why;
        return false;
    case HostArchive::NOT_ARCHIVE:   // the reader refuses it and reads everything from "data\" instead
        *error = path + ": not an archive: " + why;
        return false;
    }
    return false;
}

IssueSource::Result IssueSource::Fetch(const std::string& name, std::vector<uint8_t>* out, std::string* why) const {
    char wanted[ARCHIVE_NAME_LENGTH + 1];
    Padded(name, wanted);
    out->clear();
    if (!archive_) {
        // Only names of at most 12 characters can be reached through "data\".
        for (const std::string& file : files_) {
            if (file.size() > ARCHIVE_NAME_LENGTH) continue;
            char have[ARCHIVE_NAME_LENGTH + 1];
            Padded(file, have);
            if (!ResourceNamesMatch(have, wanted)) continue;
            std::string error;
            if (!ReadHostFile((fs::path(path_) / file).string(), out, &error)) {
                *why = "the file cannot be read: " + error;
                return BROKEN;
            }
            return FOUND;
        }
        return MISSING;
    }
    for (int32_t i = 0; i < host_.count; i++) {
        if (!ResourceNamesMatch(host_.directory[i].name, wanted)) continue;
        // Later entries of the same name are never tried.
        return host_.Fetch(i, out, why) ? FOUND : BROKEN;
    }
    return MISSING;
}

std::vector<std::string> IssueSource::Names() const {
    if (!archive_) return files_;
    std::vector<std::string> names;
    for (int32_t i = 0; i < host_.count; i++)
        if (host_.FirstOfName(i) == i) names.push_back(EntryName(host_.directory[i]));
    return names;
}

std::vector<std::string> IssueSource::DirectoryProblems() const {
    std::vector<std::string> problems;
    for (int32_t i = 0; i < host_.count; i++) {
        int32_t first = host_.FirstOfName(i);
        if (first != i)
            problems.push_back(PrintableName(EntryName(host_.directory[i])) + ": archive entries " +
                               std::to_string(first + 1) + " and " + std::to_string(i + 1) +
                               " have the same name; only the first can be fetched");
    }
    return problems;
}
