// SPDX-License-Identifier: GPL-2.0-or-later
// The resource archive on the host: a file read whole, with its directory and offsets as
// CResource computes them, and its entries delivered as the reader would deliver them.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/archive.h"

// An entry's name as a string: up to its zero byte, or all 12 characters.
std::string EntryName(const ArchiveEntry& entry);
// A name as CResource compares it: its first 12 characters up to a zero byte, A to Z folded.
std::string ResourceKey(const char* name);

// A resource name for messages: printable ASCII as it is, other bytes as \xNN, "" when empty.
std::string PrintableName(const std::string& name);

struct HostArchive {
    enum ReadResult { READ, UNREADABLE, NOT_ARCHIVE };

    std::vector<uint8_t> bytes;
    int32_t count = 0;
    std::vector<ArchiveEntry> directory;
    std::vector<int32_t> offsets;

    // UNREADABLE: the file cannot be read; NOT_ARCHIVE: the reader would refuse it. *why holds
    // the reason without the path; on either, the directory is left empty.
    ReadResult Read(const std::string& path, std::string* why);

    // Index of the first entry with entry i's name (i itself when it is the first).
    int32_t FirstOfName(int32_t i) const { return first_[i]; }
    // Index of the first entry of `name` (only its first 12 characters count), -1 when none.
    int32_t Find(const char* name) const;

    // Entry i's bytes as the reader would deliver them; false with *out empty and the reason
    // in *why when it would not.
    bool Fetch(int32_t i, std::vector<uint8_t>* out, std::string* why) const;

private:
    std::vector<int32_t> first_;
    std::unordered_map<std::string, int32_t> byKey_;   // the first entry of each name
};

// An entry as an archive stores it: its directory record and its stored bytes.
struct PackedEntry {
    ArchiveEntry record = {};
    std::vector<uint8_t> stored;
};

// How entries are stored: all plain; LZO1X-1, fast, for drafts; LZO1X-999, the best ratio, for an
// issue that goes out.
enum class Packing { STORE, FAST, BEST };

// `plain` as entry `name` (a plain file name of at most 12 characters, not checked here):
// LZO1X-compressed when that is smaller and reads back, else plain. False with the reason in *why.
// lzo_init must have succeeded.
bool PackEntry(const std::string& name, const std::vector<uint8_t>& plain, Packing packing, PackedEntry* out,
               std::string* why);

// The archive: the entry count, the directory, then the stored bytes in directory order.
std::vector<uint8_t> ArchiveBytes(const std::vector<PackedEntry>& entries);

// `archive` with its first entry of `name` holding `plain` instead, stored plain, and every other
// entry as it is stored. False when no entry has the name or an entry's bytes are not all there.
bool ReplaceEntry(const HostArchive& archive, const std::string& name, const std::vector<uint8_t>& plain,
                  std::vector<uint8_t>* out);
