// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/archive/host_archive.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tools/io/tool_files.h"

std::string EntryName(const ArchiveEntry& entry) {
    // A name that fills all 12 characters has no zero byte after it, so the loop tests the length
    // before it looks at the character.
    size_t n = 0;
    while (n < ARCHIVE_NAME_LENGTH && entry.name[n] != 0) n++;
    return std::string(entry.name, n);
}

// Folds only ASCII letters, whatever the locale, and leaves other bytes alone. "MAINMENU.JQA"
// gives "mainmenu.jqa", while "longfilename.jqa" and "longfilename.btm" both give "longfilename".
std::string ResourceKey(const char* name) {
    std::string key;
    for (int32_t k = 0; k < ARCHIVE_NAME_LENGTH && name[k] != 0; k++)
        key += name[k] >= 'A' && name[k] <= 'Z' ? static_cast<char>(name[k] - 'A' + 'a') : name[k];
    return key;
}

std::string PrintableName(const std::string& name) {
    if (name.empty()) return "\"\"";
    std::string shown;
    // Taken as unsigned so that byte 0x82 prints as \x82; a signed char would be widened to a
    // negative int and print as more digits.
    for (unsigned char c : name) {
        // The backslash is escaped as well, as \x5C, so an escape in the output cannot be confused
        // with the same characters in a name.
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

// Can be called again on the same object: the old directory and index go first. The new ones are
// set only once every check has passed, so a failure leaves count at 0.
HostArchive::ReadResult HostArchive::Read(const std::string& path, std::string* why) {
    count = 0;
    directory.clear();
    offsets.clear();
    first_.clear();
    byKey_.clear();
    if (!ReadInput(path, kArchiveInput, &bytes, why)) return UNREADABLE;
    ByteView file(bytes.data(), bytes.size());
    int32_t entries = 0;
    if (!ArchiveReadCount(file, &entries)) {
        *why = "shorter than the 4-byte entry count";
        return NOT_ARCHIVE;
    }
    // Tested before the count sizes a vector, so a nonsense count in the file cannot ask for a
    // huge allocation.
    if (!ArchiveDirectoryFits(entries, static_cast<int64_t>(bytes.size()))) {
        *why = "entry count " + std::to_string(entries) + " does not fit the file";
        return NOT_ARCHIVE;
    }
    std::vector<ArchiveEntry> read(entries);
    if (!ArchiveReadDirectory(file.Sub(ARCHIVE_HEADER_BYTES, static_cast<size_t>(entries) * ARCHIVE_ENTRY_BYTES),
                              entries, read.data())) {
        *why = "directory cut short";
        return NOT_ARCHIVE;
    }
    count = entries;
    directory.swap(read);
    offsets.resize(count);
    // The offsets are worked out from the directory and the file size. A negative one marks an
    // entry whose bytes do not lie inside the file, which Fetch and ReplaceEntry test for.
    ArchiveLayout(directory.data(), count, static_cast<int64_t>(bytes.size()), offsets.data());
    first_.resize(count);
    // try_emplace leaves an existing key alone and returns its element either way, so names "A",
    // "b", "a" give first_ the values 0, 1, 0.
    for (int32_t i = 0; i < count; i++) first_[i] = byKey_.try_emplace(ResourceKey(directory[i].name), i).first->second;
    return READ;
}

int32_t HostArchive::Find(const char* name) const {
    auto it = byKey_.find(ResourceKey(name));
    return it == byKey_.end() ? -1 : it->second;
}

// The caller must pass an index from 0 to count - 1; it is not checked here. ArchiveLzoReady
// should have succeeded first, since a compressed entry is unpacked on the way.
bool HostArchive::Fetch(int32_t i, std::vector<uint8_t>* out, std::string* why) const {
    const ArchiveEntry& entry = directory[i];
    out->clear();
    if (offsets[i] < 0) {
        *why = "its stored bytes do not lie inside the archive";
        return false;
    }
    if (!ArchiveEntryDeliverable(entry, offsets[i])) {
        *why = "its size " + std::to_string(entry.size) + " cannot be delivered";
        return false;
    }
    ByteView stored = ByteView(bytes.data(), bytes.size()).Sub(offsets[i], ArchiveStoredLength(entry));
    // The buffer has the exact size the directory promises, which is safe to allocate only after
    // the deliverable check above has accepted entry.size.
    out->assign(static_cast<size_t>(entry.size), 0);
    bool ok = ArchiveEntryCompressed(entry) ? ArchiveDecompress(stored.Data(), entry.packedSize, out->data(), entry.size)
                                            : stored.Bytes(0, out->data(), out->size());
    if (!ok) {
        out->clear();
        *why = ArchiveEntryCompressed(entry)
                   ? "its LZO1X data does not decompress to its size " + std::to_string(entry.size)
                   : "its bytes run past the end of the archive";
    }
    return ok;
}

// The entry is set up as plain first and turned into a compressed one only at the very end, so the
// early successful returns leave a complete plain entry. The size must fit an int32_t;
// ReplaceEntry checks that before it calls.
bool PackEntry(const std::string& name, const std::vector<uint8_t>& plain, Packing packing, PackedEntry* out,
               std::string* why) {
    *out = PackedEntry();
    std::memcpy(out->record.name, name.data(), std::min(name.size(), sizeof out->record.name));
    out->record.size = static_cast<int32_t>(plain.size());
    out->stored = plain;
    if (packing == Packing::STORE || plain.empty()) return true;
    const bool fast = packing == Packing::FAST;
    std::vector<uint8_t> work(fast ? LZO1X_1_MEM_COMPRESS : LZO1X_999_MEM_COMPRESS);
    // Data that does not compress grows a little, and this is LZO's worst case: 1600 bytes need
    // room for 1600 + 100 + 67 = 1767.
    std::vector<uint8_t> packed(plain.size() + plain.size() / 16 + 64 + 3);
    lzo_uint packedLength = packed.size();
    if ((fast ? lzo1x_1_compress : lzo1x_999_compress)(plain.data(), plain.size(), packed.data(), &packedLength,
                                                       work.data()) != LZO_E_OK) {
        *why = "compression failed";
        return false;
    }
    // Equal length counts as no gain, so the entry stays plain and the reader has nothing to
    // unpack.
    if (packedLength >= plain.size()) return true;
    packed.resize(packedLength);
    std::vector<uint8_t> check(plain.size());
    // Uses the same routine as Fetch, so what passes here is what Fetch will deliver.
    if (!ArchiveDecompress(packed.data(), static_cast<int32_t>(packedLength), check.data(), out->record.size) ||
        check != plain) {
        *why = "compressed data does not read back";
        return false;
    }
    // Flag, packed length and bytes change together; a record that disagreed with its bytes would
    // also shift the offsets of the entries after it.
    out->record.flags = ARCHIVE_COMPRESSED;
    out->record.packedSize = static_cast<int32_t>(packedLength);
    out->stored.swap(packed);
    return true;
}

std::vector<uint8_t> ArchiveBytes(const std::vector<PackedEntry>& entries) {
    std::vector<uint8_t> archive(ARCHIVE_HEADER_BYTES + ARCHIVE_ENTRY_BYTES * entries.size());
    ArchiveWriteCount(static_cast<int32_t>(entries.size()), archive.data());
    for (size_t i = 0; i < entries.size(); i++)
        ArchiveWriteRecord(entries[i].record, archive.data() + ARCHIVE_HEADER_BYTES + ARCHIVE_ENTRY_BYTES * i);
    // No offsets are written, so the data must follow in exactly the directory's order for
    // ArchiveLayout to find it.
    for (const PackedEntry& entry : entries) archive.insert(archive.end(), entry.stored.begin(), entry.stored.end());
    return archive;
}

// Rebuilds the whole archive, because a new length moves all the data after it: 150 bytes in place
// of 100 push later entries back by 50. Later entries of the same name stay as they are.
bool ReplaceEntry(const HostArchive& archive, const std::string& name, const std::vector<uint8_t>& plain,
                  std::vector<uint8_t>* out) {
    const int32_t replaced = archive.Find(name.c_str());
    if (replaced < 0 || plain.size() > size_t(INT32_MAX)) return false;
    const ByteView file(archive.bytes.data(), archive.bytes.size());
    std::vector<PackedEntry> entries(size_t(archive.count));
    for (int32_t i = 0; i < archive.count; i++) {
        PackedEntry& entry = entries[size_t(i)];
        std::string why;
        if (i == replaced) {
            // Keeps the name as the archive spells it, not as the caller did. The result can be
            // ignored because PackEntry with STORE returns true before any compression.
            PackEntry(EntryName(archive.directory[i]), plain, Packing::STORE, &entry, &why);
            continue;
        }
        // Record and stored bytes are copied as they are, so a compressed entry stays compressed
        // and LZO is not needed.
        entry.record = archive.directory[i];
        const int32_t length = ArchiveStoredLength(entry.record);
        if (archive.offsets[i] < 0 || length < 0 || !file.Has(size_t(archive.offsets[i]), size_t(length)))
            return false;
        auto from = archive.bytes.begin() + archive.offsets[i];
        entry.stored.assign(from, from + length);
    }
    *out = ArchiveBytes(entries);
    return true;
}
