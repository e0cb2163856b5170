// SPDX-License-Identifier: GPL-2.0-or-later
// Named, read-only blocks of bytes, fetched from the resource archive or from loose files in
// "data\", shared and counted by name.
#pragma once
#include <cstdint>

#include "format/archive.h"

struct LoadedEntry {
    char name[ARCHIVE_NAME_LENGTH];   // first 12 characters as asked for, zero-padded
    uint8_t* buffer;                  // owned by the CResource
    int32_t useCount;                 // Loads not yet matched by a Release, at least 1
    LoadedEntry* next;                // next older
    int32_t length;                   // bytes in buffer
};

class CResource {
public:
    CResource();
    ~CResource();               // closes

    // Opens the archive `name`, or loose-file mode when it is null; 1 on success, 0 on failure.
    // On an open resource: 1, and nothing changes.
    int Open(const char* name);

    // The entry's bytes, valid until the Release that brings its count to 0 or Close. Never null:
    // a name that cannot be fetched ends the program with status 1. `length` receives its size.
    uint8_t* Load(const char* name, int32_t* length = nullptr);

    // 1 when the name was fetched (its count went down), 0 otherwise.
    int Release(const char* name);

    // Frees everything and closes the archive; always 1.
    int Close();

    // The steps of Load: a new buffer (owned by the caller) and its length, or null.
    uint8_t* LoadFromArchive(const char* name, int32_t* length);
    uint8_t* LoadFromDirectory(const char* name, int32_t* length);

    int opened;
    int file;                   // -1 in loose-file mode
    int32_t entryCount;
    ArchiveEntry* directory;
    int32_t* offsets;           // -1 for an entry whose bytes are not inside the file
    uint8_t* scratch;           // largest packedSize; null without compressed entries
    LoadedEntry* loaded;        // newest first
    int32_t scratchSize;
};
