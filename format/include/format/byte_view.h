// SPDX-License-Identifier: GPL-2.0-or-later
// A read-only window on bytes that refuses to look outside itself. Every format read from
// outside (archive, document, picture, font) goes through one of these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteView {
public:
    ByteView() = default;
    ByteView(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }

    // True when [offset, offset + length) lies inside the view.
    bool Has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    // Little-endian reads; false past the end, and *out is left alone.
    bool U8(size_t offset, uint8_t* out) const {
        if (!Has(offset, 1)) return false;
        *out = data_[offset];
        return true;
    }
    bool U16(size_t offset, uint16_t* out) const {
        if (!Has(offset, 2)) return false;
        *out = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
        return true;
    }
    bool U32(size_t offset, uint32_t* out) const {
        if (!Has(offset, 4)) return false;
        *out = static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
               static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
        return true;
    }
    bool I32(size_t offset, int32_t* out) const {
        uint32_t v;
        if (!U32(offset, &v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    // Copies `length` bytes; false (nothing copied) when they are not all inside.
    bool Bytes(size_t offset, void* out, size_t length) const {
        if (!Has(offset, length)) return false;
        if (length) std::memcpy(out, data_ + offset, length);
        return true;
    }

    // The part [offset, offset + length), clipped to the view; empty when offset is past the end.
    ByteView Sub(size_t offset, size_t length) const {
        if (offset > size_) return ByteView();
        if (length > size_ - offset) length = size_ - offset;
        return ByteView(data_ + offset, length);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
