// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/resource.h"

#include <cstdlib>
#include <cstring>

#include "machine/runtime.h"

// Reads until `count` bytes are in or the file ends; true only when all of them came.
static bool ReadFully(int handle, void* buffer, int32_t count) {
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // A read may bring fewer bytes than asked for, so the rest is requested again from where
        // it stopped.
        int32_t got = DosRead(handle, at, count);
        // The bytes read so far stay in the buffer, so the caller has to discard it. A count of 0
        // never gets here and succeeds.
        if (got <= 0) return false;
        at += got;
        count -= got;
    }
    return true;
}

// A buffer of `size` bytes; one byte at least, so that an empty entry is not null.
static uint8_t* AllocBuffer(int32_t size) {
    return static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
}

CResource::CResource()
    : opened(0), file(-1), entryCount(0), directory(nullptr), offsets(nullptr), scratch(nullptr),
      loaded(nullptr), scratchSize(0) {}

CResource::~CResource() {
    Close();
}

int CResource::Open(const char* name) {
    if (opened) return 1;
    if (!ArchiveLzoReady()) return 0;

    // With entryCount at 0 LoadFromArchive finds no name, so every Load goes on to the loose
    // files.
    if (name == nullptr) {
        file = -1;
        entryCount = 0;
        directory = nullptr;
        offsets = nullptr;
        scratch = nullptr;
        scratchSize = 0;
        loaded = nullptr;
        opened = 1;
        return 1;
    }

    file = DosOpen(name);
    if (file == -1) return 0;

    // Set before the first goto, because the fail label frees it; C++ also forbids jumping forward
    // past an initialised variable.
    uint8_t* raw = nullptr;
    int32_t fileLength = DosSeek(file, 0, kSeekEnd);
    uint8_t header[ARCHIVE_HEADER_BYTES];
    if (fileLength < 0 || DosSeek(file, 0, kSeekSet) != 0) goto fail;
    // This read leaves the file position at the directory, which is read further down without
    // another seek.
    if (!ReadFully(file, header, sizeof header) || !ArchiveReadCount(ByteView(header, sizeof header), &entryCount))
        goto fail;

    // A count that is not positive, or one whose directory would not fit in the file, is a
    // broken archive; checking before allocating keeps a damaged count from sizing anything.
    if (!ArchiveDirectoryFits(entryCount, fileLength)) goto fail;
    directory = static_cast<ArchiveEntry*>(std::malloc(sizeof(ArchiveEntry) * entryCount));
    offsets = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * entryCount));
    // Holds the directory as stored in the file; ArchiveReadDirectory turns it into ArchiveEntry
    // records.
    raw = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(ARCHIVE_ENTRY_BYTES) * entryCount));
    if (directory == nullptr || offsets == nullptr || raw == nullptr) goto fail;
    if (!ReadFully(file, raw, ARCHIVE_ENTRY_BYTES * entryCount)) goto fail;
    if (!ArchiveReadDirectory(ByteView(raw, static_cast<size_t>(ARCHIVE_ENTRY_BYTES) * entryCount), entryCount,
                              directory))
        goto fail;
    std::free(raw);
    // Nulled because a later jump to fail would free it a second time.
    raw = nullptr;

    // Also fills offsets. The one scratch buffer, sized by the result, serves all compressed
    // entries in turn.
    scratchSize = ArchiveLayout(directory, entryCount, fileLength, offsets);
    if (scratchSize > 0) {
        scratch = AllocBuffer(scratchSize);
        if (scratch == nullptr) goto fail;
    }
    loaded = nullptr;
    opened = 1;
    return 1;

// Cleans up by itself, since Close returns at once while opened is 0. scratch needs no freeing:
// the only jump after its allocation is taken when it is null.
fail:
    std::free(raw);
    std::free(offsets);
    std::free(directory);
    offsets = nullptr;
    directory = nullptr;
    scratchSize = 0;
    entryCount = 0;
    DosClose(file);
    file = -1;
    return 0;
}

uint8_t* CResource::Load(const char* name, int32_t* length) {
    for (LoadedEntry* entry = loaded; entry != nullptr; entry = entry->next) {
        if (ResourceNamesMatch(entry->name, name)) {
            // Every Load of the same name shares one buffer, so a change made through one pointer
            // shows in all.
            entry->useCount++;
            if (length) *length = entry->length;
            return entry->buffer;
        }
    }

    int32_t size = 0;
    uint8_t* buffer = LoadFromArchive(name, &size);
    // The loose file is tried both when the archive lacks the name and when its entry cannot be
    // read or unpacked.
    if (buffer == nullptr) buffer = LoadFromDirectory(name, &size);
    if (buffer == nullptr) DosExit(1);

    LoadedEntry* entry = static_cast<LoadedEntry*>(std::malloc(sizeof(LoadedEntry)));
    if (entry == nullptr) {
        // Callers rely on always getting the bytes; without a record there is no way to keep them.
        std::free(buffer);
        DosExit(1);
    }
    std::memset(entry->name, 0, sizeof entry->name);
    // A name that fills the whole field has no terminating zero, so it must not be handled as a C
    // string.
    for (int i = 0; i < ARCHIVE_NAME_LENGTH && name[i] != 0; i++) entry->name[i] = name[i];
    entry->buffer = buffer;
    entry->useCount = 1;
    entry->next = loaded;
    entry->length = size;
    loaded = entry;
    if (length) *length = size;
    return buffer;
}

uint8_t* CResource::LoadFromArchive(const char* name, int32_t* length) {
    // The first match wins when the directory holds a name twice.
    int32_t i = 0;
    while (i < entryCount && !ResourceNamesMatch(directory[i].name, name)) i++;
    if (i == entryCount) return nullptr;

    const ArchiveEntry& entry = directory[i];
    if (!ArchiveEntryDeliverable(entry, offsets[i])) return nullptr;
    // Packed bytes are read into scratch, so an entry larger than it would write past its end.
    if (ArchiveEntryCompressed(entry) && (scratch == nullptr || entry.packedSize > scratchSize)) return nullptr;
    if (DosSeek(file, offsets[i], kSeekSet) != offsets[i]) return nullptr;

    uint8_t* buffer = AllocBuffer(entry.size);
    if (buffer == nullptr) return nullptr;
    bool ok = ArchiveEntryCompressed(entry)
                  ? ReadFully(file, scratch, entry.packedSize) &&
                        ArchiveDecompress(scratch, entry.packedSize, buffer, entry.size)
                  : ReadFully(file, buffer, entry.size);
    // A partly filled buffer is never handed out, and `length` is left untouched.
    if (!ok) {
        std::free(buffer);
        return nullptr;
    }
    *length = entry.size;
    return buffer;
}

uint8_t* CResource::LoadFromDirectory(const char* name, int32_t* length) {
    // Names come from documents; only a plain file name may reach the folder.
    if (!PlainFileName(name)) return nullptr;
    char path[144] = "data\\";
    // At most 12 characters are added, so the path needs 5 + 12 + 1 = 18 bytes of the 144. A
    // longer name is cut, just as Load cuts the name it records.
    std::strncat(path, name, ARCHIVE_NAME_LENGTH);

    int handle = DosOpen(path);
    if (handle == -1) return nullptr;
    int32_t size = DosSeek(handle, 0, kSeekEnd);
    if (size < 0 || DosSeek(handle, 0, kSeekSet) != 0) {
        DosClose(handle);
        return nullptr;
    }
    uint8_t* buffer = AllocBuffer(size);
    if (buffer == nullptr) {
        DosClose(handle);
        return nullptr;
    }
    // An empty file passes: the buffer has one byte, nothing is read and the length is 0.
    if (!ReadFully(handle, buffer, size)) {
        DosClose(handle);
        std::free(buffer);
        return nullptr;
    }
    DosClose(handle);
    *length = size;
    return buffer;
}

int CResource::Release(const char* name) {
    // Trails one entry behind, so that an entry can be unlinked from the singly linked list.
    LoadedEntry* previous = nullptr;
    for (LoadedEntry* entry = loaded; entry != nullptr; previous = entry, entry = entry->next) {
        if (!ResourceNamesMatch(entry->name, name)) continue;
        // The bytes stay as long as another Load of the name is unmatched.
        if (--entry->useCount == 0) {
            if (previous) previous->next = entry->next;
            else loaded = entry->next;
            std::free(entry->buffer);
            std::free(entry);
        }
        return 1;
    }
    return 0;
}

int CResource::Close() {
    // Lets the destructor run after an explicit Close.
    if (!opened) return 1;
    // Use counts are ignored here, so pointers still held from Load become invalid.
    while (loaded != nullptr) {
        // Read before the entry that holds it is freed.
        LoadedEntry* next = loaded->next;
        std::free(loaded->buffer);
        std::free(loaded);
        loaded = next;
    }
    std::free(directory);
    std::free(offsets);
    std::free(scratch);
    directory = nullptr;
    offsets = nullptr;
    scratch = nullptr;
    scratchSize = 0;
    entryCount = 0;
    if (file != -1) DosClose(file);
    file = -1;
    opened = 0;
    return 1;
}
