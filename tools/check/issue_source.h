// SPDX-License-Identifier: GPL-2.0-or-later
// An issue as the reader finds its resources: an archive read whole on the host, or a folder
// of loose files used as the reader uses "data\". Names are matched as CResource matches them.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/archive/host_archive.h"

class IssueSource {
public:
    enum Result { FOUND, MISSING, BROKEN };

    // An archive file or a folder; false with a one-line reason in *error.
    bool Open(const std::string& path, std::string* error);
    bool IsArchive() const { return archive_; }

    // The bytes the reader would be given for `name` (only its first 12 characters count).
    // BROKEN: the archive holds the name but cannot deliver it, or the file cannot be read;
    // *why says which.
    Result Fetch(const std::string& name, std::vector<uint8_t>* out, std::string* why) const;

    // Every name the issue holds, in order: an archive's entries (the first of each name), or
    // the folder's files.
    std::vector<std::string> Names() const;

    // Problems of the archive's directory itself, one line each (entries of equal names).
    std::vector<std::string> DirectoryProblems() const;

private:
    bool archive_ = false;
    std::string path_;
    HostArchive host_;
    std::unordered_map<std::string, std::string> files_;   // loose-folder mode: ResourceKey -> file name
    std::vector<std::string> names_;                       // loose-folder mode: the regular files, sorted
};
