// SPDX-License-Identifier: GPL-2.0-or-later
// Host files for host code: the machine's own readers and writers (DOS files, the script, shots,
// the WAV file) and the tools. Not for the program.
//
// Inputs are regular files only: the type is looked at before the file is opened, and the open
// never waits (a FIFO or a device is refused unopened), and a whole read stops at a limit.
// Outputs are written to a new file in the target's folder and renamed over the target when
// complete, so no link is followed, a failed write leaves the target as it was, and nothing is
// deleted but the writer's own temporary file. A target that exists must be a regular file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An open descriptor of the regular file at `path` (links followed), or -1 with the reason in
// *why (a strerror text, or "not a regular file").
int HostOpenRegular(const std::string& path, std::string* why);

// The whole regular file, when it holds at most `limit` bytes. False with the reason (without the
// path) in *why; a larger file is refused before it is read, as "N bytes, more than the LIMIT
// bytes KIND may have" (kind: "a script", "a document", ...).
bool HostReadFile(const std::string& path, uint64_t limit, const char* kind, std::vector<uint8_t>* out,
                  std::string* why);
// The first `count` bytes of the regular file (all of it when shorter).
bool HostReadHead(const std::string& path, size_t count, std::vector<uint8_t>* out, std::string* why);

// True when the path names nothing, or a regular file (links not followed).
bool HostReplaceable(const std::string& path);

// What HostFindEntry looks for: any entry (a link as itself, even one that leads nowhere), or
// only a regular file or only a folder (links followed).
enum class HostEntry { Any, File, Folder };

// The entry of `folder` named `name` as DOS names match: that name exactly when there is one,
// else the first whose name is the same whatever the case of its letters; only one of `kind`.
// The path is the folder and the entry's name ("dir/Name.BTM"); empty when there is none.
std::string HostFindEntry(const std::string& folder, const std::string& name, HostEntry kind = HostEntry::Any);

class HostOutputFile {
public:
    HostOutputFile() = default;
    ~HostOutputFile();   // a temporary file that was not committed is removed
    HostOutputFile(const HostOutputFile&) = delete;
    HostOutputFile& operator=(const HostOutputFile&) = delete;

    // Creates the temporary file beside `path`; false with the reason when `path` exists and is
    // not a regular file, or its folder cannot take a new file.
    bool Open(const std::string& path, std::string* why);
    // The stream to write; a failed write shows at Commit.
    FILE* Stream() const { return file_; }
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames over the target; false with the reason otherwise (the target
    // is then as it was).
    bool Commit(std::string* why);
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

private:

    FILE* file_ = nullptr;
    int error_ = 0;   // errno of the first failed Write
    std::string path_, temporary_;
};

// A whole output file at once.
bool HostWriteFile(const std::string& path, const void* data, size_t size, std::string* why);

// A folder to write into: made when absent; false with the reason when it is anything but a
// folder, or a link unless `linkAllowed` (a folder the user named may be a link to one; one that
// a program makes inside it may not).
bool HostMakeFolder(const std::string& path, std::string* why, bool linkAllowed = false);
