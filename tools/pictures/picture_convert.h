// The conversions behind png2btm and btm2png, on bytes in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/pictures/png_io.h"

// RGB565 rounded; a fully transparent pixel -> 0; a colour that would be 0 -> nearest non-zero.
std::vector<uint8_t> PngToBtm(const PngImage& image);

// A picture as RGBA: 0 transparent, others opaque. False with a one-line reason when its length
// is not 4 + 2 x width x height, it is empty, or it has more than PNG_MAX_PIXELS pixels.
bool BtmToRgba(ByteView btm, PngImage* out, std::string* why);
