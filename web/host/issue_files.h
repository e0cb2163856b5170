// SPDX-License-Identifier: GPL-2.0-or-later
// An issue's entries as the reader fetches them, read by the host from the folder the reader's
// drive shows: from the archive when it holds the name and can deliver it, else from data/.
// Names are matched over 12 characters whatever the case of A to Z, as the reader matches them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/archive.h"

class IssueFiles {
public:
    explicit IssueFiles(std::string folder);
    ~IssueFiles();
    IssueFiles(const IssueFiles&) = delete;
    IssueFiles& operator=(const IssueFiles&) = delete;

    // The bytes the reader would be given for `name`; false when it could fetch none.
    bool Fetch(const std::string& name, std::vector<uint8_t>* out) const;
    // The reader would find `name` (an entry it can deliver, or a regular file in data/).
    bool Has(const std::string& name) const;

private:
    const ArchiveEntry* Entry(const std::string& name, int32_t* offset) const;
    std::string LoosePath(const std::string& name) const;
    bool FetchArchived(const std::string& name, std::vector<uint8_t>* out) const;
    bool FetchLoose(const std::string& name, std::vector<uint8_t>* out) const;

    std::string folder_;
    int archive_ = -1;                 // the archive's descriptor; -1 in loose-file mode
    std::vector<ArchiveEntry> directory_;
    std::vector<int32_t> offsets_;
};
