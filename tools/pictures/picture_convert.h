// PNG images as the reader's pictures (".btm": width, height, RGB565 pixels), for png2btm and
// the project build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pictures/png_io.h"

// RGB565 rounded to the nearest value; a fully transparent pixel becomes 0, any other is opaque,
// and a colour that would round to 0 becomes the nearest non-zero one.
std::vector<uint8_t> PictureFromPng(const PngImage& image);

// The PNG file as a picture; false with a one-line *error (without the path).
bool PictureFromPngFile(const std::string& path, std::vector<uint8_t>* out, std::string* error);
