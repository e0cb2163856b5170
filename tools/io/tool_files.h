// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool's files, on the host files of machine/host_files.h. Every input is a regular file (a
// FIFO or a device is refused unopened, so nothing waits) of at most the size its kind may have;
// every output is written to a new file in the target's folder and renamed over the target when
// whole, so no link is followed, a failed write leaves the target as it was, and nothing is
// deleted that the tool did not make. A target that exists must be a regular file; a folder the
// tool writes into must not be a link. Reasons come without the path, for "PATH: reason".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/host_files.h"

// A kind of input and the most bytes it may have (the README's table).
struct InputKind {
    const char* name;   // "an archive", "a document", ...
    uint64_t most;
};
extern const InputKind kArchiveInput;      // list, unpack, check, render, export: 2 GiB - 1
extern const InputKind kEntryInput;        // a file to pack, a loose file of an issue: 2 GiB - 1
extern const InputKind kDocumentInput;     // dump: 128 MiB
extern const InputKind kPictureInput;      // btm2png: the header and 16,777,216 pixels
extern const InputKind kPngInput;          // png2btm: 256 MiB
extern const InputKind kFontInput;         // font: 256 MiB
extern const InputKind kSourceInput;       // doc: 16 MiB
extern const InputKind kProjectInput;      // a project's manifest and closing text: 16 MiB

// The whole file; a larger one than its kind may have is refused before it is read. The first
// bytes only (a width file, a picture's header): HostReadHead.
bool ReadInput(const std::string& path, const InputKind& kind, std::vector<uint8_t>* out, std::string* why);

// Outputs: these for a whole file, HostOutputFile for a stream, HostMakeFolder for a folder to
// write into (made when absent; its parent must exist).
inline bool WriteOutput(const std::string& path, const std::string& text, std::string* why) {
    return HostWriteFile(path, text.data(), text.size(), why);
}
inline bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    return HostWriteFile(path, bytes.data(), bytes.size(), why);
}
