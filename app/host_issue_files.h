// SPDX-License-Identifier: GPL-2.0-or-later
// An issue's entries as the reader fetches them, read by the host from the drive the reader is
// given: from the archive when it holds the name and can deliver it, else from data/. Names are
// matched over 12 characters whatever the case of A to Z, and files are found as the machine's
// drive finds them (its mounts first, an exact name before another case).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/archive.h"
#include "machine/machine.h"

class IssueFiles {
public:
    explicit IssueFiles(const DriveConfig& drive);
    ~IssueFiles();
    IssueFiles(const IssueFiles&) = delete;
    IssueFiles& operator=(const IssueFiles&) = delete;

    // The bytes the reader would be given for `name`; false when it could fetch none, or when
    // they are more than `most`.
    bool Fetch(const std::string& name, std::vector<uint8_t>* out, uint64_t most = INT32_MAX) const;
    // The reader would find `name` (an entry it can deliver, or a regular file in data/).
    bool Has(const std::string& name) const;

    // The host file the drive shows as the archive; empty when it shows none.
    const std::string& ArchivePath() const { return archivePath_; }
    // One line naming the first thing that keeps the reader from fetching every entry of that
    // archive: not an archive at all, or an entry that cannot be delivered; empty when there is
    // nothing to say or no archive.
    std::string ArchiveProblem() const;

private:
    int32_t Find(const std::string& name) const;   // the first entry of the name, -1 when none
    bool Deliverable(int32_t i) const;
    bool FetchArchived(int32_t i, std::vector<uint8_t>* out) const;
    std::string LoosePath(const std::string& name) const;

    DriveConfig drive_;
    std::string archivePath_;
    std::string refused_;              // why the reader would not open the archive; empty when it would
    int archive_ = -1;                 // the archive's descriptor; -1 in loose-file mode
    std::vector<ArchiveEntry> directory_;
    std::vector<int32_t> offsets_;
};
