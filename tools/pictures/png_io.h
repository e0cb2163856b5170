// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files in and out, for the picture, font, render and export commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image of 8-bit channels, rows top first, no padding.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width * height * 4 bytes: R, G, B, A
};

constexpr int PNG_MAX_SIDE = 65535;
// More than this (4096 x 4096, over 50 screens of 640 x 480) is refused before any pixel is read.
constexpr uint64_t PNG_MAX_PIXELS = 16u * 1024 * 1024;

// Reads any PNG of at most PNG_MAX_PIXELS as RGBA with straight (not premultiplied) alpha. On
// failure returns false and puts a one-line reason, without the path, in *error.
bool ReadPng(const std::string& path, PngImage* out, std::string* error);
bool DecodePng(const uint8_t* bytes, size_t size, PngImage* out, std::string* error);

// Writes width * height pixels of 4 (RGBA) or 3 (RGB) bytes each, as tools/io/tool_files.h
// writes outputs; false with a one-line reason, without the path, in *error.
bool WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error);
bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error);
// Made in memory: RGB rows unfiltered at zlib `level` (0 to 9). For pictures of flat colours and
// repeated shapes, such as pages of text over a panel, whose repeats the filters would hide from
// the compressor: a third smaller and twice as fast as the filters chosen row by row.
bool EncodePngRgb(int width, int height, const uint8_t* rgb, int level, std::vector<uint8_t>* out,
                  std::string* error);
