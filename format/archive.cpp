// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/archive.h"

#include <cstring>
#include <lzo/lzo1x.h>

// Reads and writes the directory of an archive, works out where each entry's data lies and unpacks
// LZO1X data. A reader takes the count from the header, checks that the directory fits the file,
// decodes the records and passes them to ArchiveLayout, whose offsets ArchiveEntryDeliverable then
// judges. ArchiveLzoReady has to succeed before ArchiveDecompress is used. Nothing is kept between
// calls: the callers own all the buffers.
static char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes after the first zero are ignored, and a name that fills all ARCHIVE_NAME_LENGTH bytes
// needs no zero. "MAP.BMP" matches "map.bmp"; only A to Z are folded.
bool ResourceNamesMatch(const char* a, const char* b) {
    for (int i = 0; i < ARCHIVE_NAME_LENGTH; i++) {
        char x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return false;
        if (x == 0) return true;
    }
    return true;
}

// Accepts a name that cannot lead out of its directory. ".x" and "a." pass; "", ".", "a..b" and
// "a/b" do not. Without a zero in the first `limit` bytes, all of them are the name.
bool PlainFileName(const char* name, size_t limit) {
    size_t length = 0;
    while (length < limit && name[length] != 0) length++;
    if (length == 0) return false;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
        if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
    }
    return !(length == 1 && name[0] == '.');
}

bool ArchiveReadCount(ByteView header, int32_t* count) {
    return header.I32(ARCHIVE_COUNT_AT, count);
}

bool ArchiveDirectoryFits(int32_t count, int64_t fileLength) {
    if (count <= 0) return false;
    // Worked out in 64 bits, since a count read from a file could overflow 32.
    return ARCHIVE_HEADER_BYTES + static_cast<int64_t>(ARCHIVE_ENTRY_BYTES) * count <= fileLength;
}

// `bytes` begins at the first record, past the header, and `directory` must have room for `count`
// entries. A count of 0 succeeds.
bool ArchiveReadDirectory(ByteView bytes, int32_t count, ArchiveEntry* directory) {
    if (count < 0 || !bytes.Has(0, static_cast<size_t>(count) * ARCHIVE_ENTRY_BYTES)) return false;
    for (int32_t i = 0; i < count; i++) {
        ByteView record = bytes.Sub(static_cast<size_t>(i) * ARCHIVE_ENTRY_BYTES, ARCHIVE_ENTRY_BYTES);
        ArchiveEntry& entry = directory[i];
        if (!record.Bytes(ARCHIVE_NAME_AT, entry.name, sizeof entry.name) || !record.U32(ARCHIVE_FLAGS_AT, &entry.flags) ||
            !record.I32(ARCHIVE_SIZE_AT, &entry.size) || !record.I32(ARCHIVE_PACKED_AT, &entry.packedSize))
            return false;
    }
    return true;
}

static void PutU32(uint8_t* out, uint32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int k = 0; k < 4; k++) out[k] = static_cast<uint8_t>(v >> (8 * k));
}

void ArchiveWriteCount(int32_t count, uint8_t out[ARCHIVE_HEADER_BYTES]) {
    PutU32(out + ARCHIVE_COUNT_AT, static_cast<uint32_t>(count));
}

void ArchiveWriteRecord(const ArchiveEntry& entry, uint8_t out[ARCHIVE_ENTRY_BYTES]) {
    std::memcpy(out + ARCHIVE_NAME_AT, entry.name, ARCHIVE_NAME_LENGTH);
    PutU32(out + ARCHIVE_FLAGS_AT, entry.flags);
    PutU32(out + ARCHIVE_SIZE_AT, static_cast<uint32_t>(entry.size));
    PutU32(out + ARCHIVE_PACKED_AT, static_cast<uint32_t>(entry.packedSize));
}

// Entries lie back to back after the directory, so a start is known only if everything before it
// fits. With data from 100 in a file of 150 bytes, stored lengths 30, 40 and 5 give 100, -1 and
// -1. Returns the largest packed size among the located compressed entries, or 0.
int32_t ArchiveLayout(const ArchiveEntry* directory, int32_t count, int64_t fileLength, int32_t* offsets) {
    int64_t running = ARCHIVE_HEADER_BYTES + static_cast<int64_t>(ARCHIVE_ENTRY_BYTES) * count;
    int32_t largestPacked = 0;
    bool located = true;
    for (int32_t i = 0; i < count; i++) {
        int32_t stored = ArchiveStoredLength(directory[i]);
        // Offsets are 32-bit; a file the run-time can seek in never exceeds that.
        if (located && (stored < 0 || running + stored > fileLength || running + stored > INT32_MAX))
            located = false;
        if (!located) {
            offsets[i] = -1;
            continue;
        }
        offsets[i] = static_cast<int32_t>(running);
        running += stored;
        if (ArchiveEntryCompressed(directory[i]) && directory[i].packedSize > largestPacked)
            largestPacked = directory[i].packedSize;
    }
    return largestPacked;
}

// LZO1X emits at most 255 bytes for one stream byte (a match length grows by 255 per zero
// byte), so a larger size cannot be what the stream holds.
static constexpr int64_t kMostExpansion = 256;

// Takes the offset from ArchiveLayout, where -1 marks an entry without a place. A packed size of
// 10 allows at most 2560 bytes; the constant is 64-bit, so the product cannot overflow.
bool ArchiveEntryDeliverable(const ArchiveEntry& entry, int32_t offset) {
    if (offset < 0 || entry.size < 0) return false;
    if (ArchiveEntryCompressed(entry))
        return entry.packedSize >= 0 && entry.size <= kMostExpansion * entry.packedSize;
    return true;
}

bool ArchiveLzoReady() {
    return lzo_init() == LZO_E_OK;
}

bool ArchiveDecompress(const uint8_t* packed, int32_t packedSize, uint8_t* out, int32_t size) {
    if (packedSize < 0 || size < 0) return false;
    // Goes in as the room in `out` and comes back as the bytes written. A stream that yields fewer
    // than `size` is refused as well.
    lzo_uint outLength = static_cast<lzo_uint>(size);
    int result = lzo1x_decompress_safe(packed, static_cast<lzo_uint>(packedSize), out, &outLength, nullptr);
    return result == LZO_E_OK && outLength == static_cast<lzo_uint>(size);
}
