// PNG files of 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <string>

namespace machine {

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace machine
