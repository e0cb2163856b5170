// SPDX-License-Identifier: GPL-2.0-or-later
// PNG images as the reader's pictures (".btm": width, height, RGB565 pixels) and back, on bytes
// in memory, for png2btm, btm2png and the project build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/pictures/png_io.h"

// What png2btm's options say: the colour partial alpha is blended on, and dithering.
struct PictureOptions {
    bool haveBackground = false;
    int background[3] = {0, 0, 0};
    bool dither = false;
};

// The option at args[*i] (--background #RRGGBB, --dither): 1 when it was one (with *i on its
// last word), 0 when it is none of these, -1 with *error when its value is wrong.
int TakePictureOption(const std::vector<std::string>& args, size_t* i, PictureOptions* options, std::string* error);

// RGB565 rounded to the nearest value (or dithered); alpha 0 becomes 0, the key; alpha 1 to 254 is
// blended over the background, and refused without one (false with *error, without the path); a
// colour that would round to 0 becomes the nearest non-zero one.
bool PictureFromPng(const PngImage& image, const PictureOptions& options, std::vector<uint8_t>* out,
                    std::string* error);

// The PNG file (read as tools/io/tool_files.h reads a PNG input) as a picture; false with a
// one-line *error (without the path).
bool PictureFromPngFile(const std::string& path, const PictureOptions& options, std::vector<uint8_t>* out,
                        std::string* error);

// A picture as RGBA: 0 transparent, others opaque. False with a one-line reason when its length
// is not 4 + 2 x width x height, it is empty, or it has more than PNG_MAX_PIXELS pixels.
bool BtmToRgba(ByteView btm, PngImage* out, std::string* why);
