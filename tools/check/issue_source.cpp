// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/issue_source.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/io/tool_files.h"

namespace fs = std::filesystem;

bool IssueSource::Open(const std::string& path, std::string* error) {
    path_ = path;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        archive_ = false;
        files_.clear();
        names_.clear();
        // Every name, as the reader's drive finds it: one that is no regular file (a folder, a
        // FIFO) is there, and cannot be read.
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
            names.push_back(e.path().filename().string());
            std::error_code ignored;
            if (e.is_regular_file(ignored)) names_.push_back(names.back());
        }
        if (ec) {
            *error = path + ": cannot list the folder: " + ec.message();
            return false;
        }
        // Only names of at most 12 characters can be reached through "data\"; of names equal
        // but for case, the first in order.
        std::sort(names.begin(), names.end());
        std::sort(names_.begin(), names_.end());
        for (const std::string& name : names)
            if (name.size() <= ARCHIVE_NAME_LENGTH) files_.try_emplace(ResourceKey(name.c_str()), name);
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
    out->clear();
    if (!archive_) {
        auto file = files_.find(ResourceKey(name.c_str()));
        if (file == files_.end()) return MISSING;
        std::string error;
        if (!ReadInput((fs::path(path_) / file->second).string(), kEntryInput, out, &error)) {
            *why = "the file cannot be read: " + error;
            return BROKEN;
        }
        return FOUND;
    }
    // Later entries of the same name are never tried.
    int32_t i = host_.Find(name.c_str());
    if (i < 0) return MISSING;
    return host_.Fetch(i, out, why) ? FOUND : BROKEN;
}

std::vector<std::string> IssueSource::Names() const {
    if (!archive_) return names_;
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
