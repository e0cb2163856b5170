// SPDX-License-Identifier: GPL-2.0-or-later
// The resource archive's layout: a signed 32-bit entry count, that many 24-byte directory
// records, then the entries' stored bytes back to back in directory order. Shared by CResource
// and the authoring tool; nothing here touches a file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_view.h"

constexpr size_t ARCHIVE_COUNT_AT = 0;
constexpr int32_t ARCHIVE_HEADER_BYTES = 4;
constexpr int32_t ARCHIVE_ENTRY_BYTES = 24;
constexpr int32_t ARCHIVE_NAME_LENGTH = 12;
constexpr uint32_t ARCHIVE_COMPRESSED = 1;   // bit 0 of flags; the other bits are ignored

// A directory record's fields.
constexpr size_t ARCHIVE_NAME_AT = 0, ARCHIVE_FLAGS_AT = 12, ARCHIVE_SIZE_AT = 16, ARCHIVE_PACKED_AT = 20;
static_assert(ARCHIVE_FLAGS_AT == ARCHIVE_NAME_AT + ARCHIVE_NAME_LENGTH && ARCHIVE_PACKED_AT + 4 == ARCHIVE_ENTRY_BYTES);

struct ArchiveEntry {
    char name[ARCHIVE_NAME_LENGTH];   // zero-terminated unless it is 12 characters long
    uint32_t flags;
    int32_t size;                     // length as delivered (after decompression)
    int32_t packedSize;               // stored length of a compressed entry
};
static_assert(sizeof(ArchiveEntry) == ARCHIVE_ENTRY_BYTES);

inline bool ArchiveEntryCompressed(const ArchiveEntry& entry) {
    return (entry.flags & ARCHIVE_COMPRESSED) != 0;
}
inline int32_t ArchiveStoredLength(const ArchiveEntry& entry) {
    return ArchiveEntryCompressed(entry) ? entry.packedSize : entry.size;
}

// Resource names compared over at most 12 characters, A to Z folded to a to z.
bool ResourceNamesMatch(const char* a, const char* b);

// A name that may be opened in a folder: not empty, no '/', '\\', ':', no "..", no control
// characters, and not "." ; only its first `limit` characters are looked at.
bool PlainFileName(const char* name, size_t limit = ARCHIVE_NAME_LENGTH);

// The entry count from the first four bytes; false when they are not all there.
bool ArchiveReadCount(ByteView header, int32_t* count);

// Whether `count` directory records fit in a file of `fileLength` bytes (count > 0).
bool ArchiveDirectoryFits(int32_t count, int64_t fileLength);

// Decodes `count` records from `bytes` (the 24 * count bytes after the count).
bool ArchiveReadDirectory(ByteView bytes, int32_t count, ArchiveEntry* directory);

// The count's four bytes, and a directory record's 24.
void ArchiveWriteCount(int32_t count, uint8_t out[ARCHIVE_HEADER_BYTES]);
void ArchiveWriteRecord(const ArchiveEntry& entry, uint8_t out[ARCHIVE_ENTRY_BYTES]);

// Fills offsets[i] with the file offset of entry i's stored bytes. An entry whose stored
// length is negative or whose bytes do not end inside the file gets -1, and so does every
// entry after it, since their offsets depend on it. Returns the largest packedSize among the
// compressed entries that got an offset (0 when there is none).
int32_t ArchiveLayout(const ArchiveEntry* directory, int32_t count, int64_t fileLength, int32_t* offsets);

// Whether an entry located at `offset` can be delivered at all: a size that is not negative and,
// for a compressed entry, one that its packed bytes could decompress to.
bool ArchiveEntryDeliverable(const ArchiveEntry& entry, int32_t offset);

// The LZO library's initialisation check: the library against the version and the type sizes
// this program was built with. True when it passed; nothing may be packed or unpacked otherwise.
bool ArchiveLzoReady();

// Decompresses one LZO1X stream into exactly `size` bytes; false on any error or another length.
bool ArchiveDecompress(const uint8_t* packed, int32_t packedSize, uint8_t* out, int32_t size);
