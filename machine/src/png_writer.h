// PNG files of 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <string>

namespace machine {

// Written to a new file renamed over `path` (see machine/host_files.h); false with the reason in
// *why when given.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* why = nullptr);

}  // namespace machine
