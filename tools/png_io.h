// PNG files in and out, for the picture, font and render commands.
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

// Reads any PNG as RGBA with straight (not premultiplied) alpha. On failure returns false and
// puts a one-line reason in *error.
bool ReadPng(const std::string& path, PngImage* out, std::string* error);

// Writes width * height pixels of 4 (RGBA) or 3 (RGB) bytes each.
bool WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error);
bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error);
