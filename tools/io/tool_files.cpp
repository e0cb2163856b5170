// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/io/tool_files.h"

#include <climits>

#include "format/picture.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

}  // namespace

// Archive offsets and entry sizes are signed 32-bit; a picture has a 4-byte header and 2 bytes
// a pixel, and no more pixels than a PNG the tools read; the rest are far above any real file.
const InputKind kArchiveInput = {"an archive", INT32_MAX};
const InputKind kEntryInput = {"an archive entry", INT32_MAX};
const InputKind kDocumentInput = {"a document", 128 * kMiB};
const InputKind kPictureInput = {"a picture", PictureBytes(4096, 4096)};
const InputKind kPngInput = {"a PNG file", 256 * kMiB};
const InputKind kFontInput = {"a font", 256 * kMiB};
const InputKind kSourceInput = {"a document source", 16 * kMiB};
const InputKind kProjectInput = {"a project file", 16 * kMiB};

bool ReadInput(const std::string& path, const InputKind& kind, std::vector<uint8_t>* out, std::string* why) {
    return HostReadFile(path, kind.most, kind.name, out, why);
}
