// PNG files of 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace machine {

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);
// Into a file opened for writing, which it closes; false when any write failed.
bool WritePng(FILE* file, const uint32_t* pixels, int width, int height);

}  // namespace machine
