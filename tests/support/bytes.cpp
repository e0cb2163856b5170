// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/bytes.h"

namespace testsupport {

// Builds test data in a byte vector: numbers go in low byte first whatever the host's order, names
// at a fixed width, and Set32 and Get32 reach back to a given offset.
void Put16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// Shifting as unsigned keeps negatives well defined: -2 becomes FE FF FF FF.
void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

// Overwrites without growing, so at + 3 must already lie inside the buffer.
void Set32(Bytes* out, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) (*out)[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

int32_t Get32(const Bytes& in, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(in[at + k]) << (8 * k);
    return static_cast<int32_t>(v);
}

// A name longer than `width` is cut, so the field's size never varies.
void PutName(Bytes* out, const std::string& name, size_t width) {
    for (size_t k = 0; k < width; k++) out->push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}

Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace testsupport
