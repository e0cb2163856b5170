// SPDX-License-Identifier: GPL-2.0-or-later
// The memory file: a bounded, read-only view over someone else's buffer.
#include <cstring>
#include <new>

#include "ims/ims.h"

// A new handle starts closed, so reads and seeks return 0 until ImsMemOpen succeeds. Returns null
// when memory runs out.
ImsMemFile* ImsMemCreate() {
    ImsMemFile* file = new (std::nothrow) ImsMemFile;
    if (file) *file = ImsMemFile{nullptr, 0, 0, 0};
    return file;
}

// The bytes are not copied, so the buffer must stay valid while the file is open. Null data is
// accepted with length 0.
int ImsMemOpen(ImsMemFile* file, const void* data, size_t length) {
    if (!file || (!data && length)) return 0;
    file->data = static_cast<const uint8_t*>(data);
    file->length = length;
    file->position = 0;
    file->open = 1;
    return 1;
}

size_t ImsMemRead(ImsMemFile* file, void* out, size_t count) {
    if (!file || !file->open || file->position >= file->length) return 0;
    size_t left = file->length - file->position;
    // Near the end a read is cut short: length 10, position 8, count 5 gives 2.
    if (count > left) count = left;
    if (count) std::memcpy(out, file->data + file->position, count);
    file->position += count;
    return count;
}

int ImsMemSeek(ImsMemFile* file, size_t position) {
    // A position equal to the length is allowed; the next read then returns 0.
    if (!file || !file->open || position > file->length) return 0;
    file->position = position;
    return 1;
}

void ImsMemClose(ImsMemFile* file) {
    if (file) *file = ImsMemFile{nullptr, 0, 0, 0};
}

void ImsMemDestroy(ImsMemFile* file) {
    ImsMemClose(file);
    delete file;
}
