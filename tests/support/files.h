// SPDX-License-Identifier: GPL-2.0-or-later
// Files for the tests: whole files written and read, fresh folders, PNG screenshots.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// A new empty folder in the system's temporary folder, named `prefix` and six random characters;
// removed with everything in it when the object goes (kept when JQ_TEST_KEEP is set, to look at
// what a test left). The one temporary folder of the tests.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "jqtest-");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    // A path inside the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
// An X window dump (xwd, as of the root window) of 24 or 32 bits per pixel as 8-bit RGB pixels.
bool ReadXwd(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);
// Special files for the tests of what may not be read or written: a FIFO, and a character
// device like /dev/full (made only as root; false otherwise).
bool MakeFifo(const std::string& path);
bool MakeFullDevice(const std::string& path);

// A PNG file as 8-bit RGB (channels 3) or RGBA (channels 4) pixels, row after row.
bool ReadPng(const std::string& path, int channels, int* width, int* height, std::vector<uint8_t>* pixels);

}  // namespace testsupport
