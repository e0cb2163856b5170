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
// A new empty folder named `prefix` and six random characters in the temporary folder; empty
// when it cannot be made.
std::string MakeScratchFolder(const std::string& prefix);
// A PNG file as 8-bit RGB (channels 3) or RGBA (channels 4) pixels, row after row.
bool ReadPng(const std::string& path, int channels, int* width, int* height, std::vector<uint8_t>* pixels);

}  // namespace testsupport
