// SPDX-License-Identifier: GPL-2.0-or-later
// Little-endian byte builders for the tests' fixtures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* out, uint16_t v);
void Put32(Bytes* out, int32_t v);
void Set32(Bytes* out, size_t at, int32_t v);
int32_t Get32(const Bytes& in, size_t at);
// A name field of `width` bytes padded with zeros; a name that fills it leaves no room for the NUL.
void PutName(Bytes* out, const std::string& name, size_t width = 13);
// The characters of `s`, nothing added.
Bytes Str(const std::string& s);

}  // namespace testsupport
