// SPDX-License-Identifier: GPL-2.0-or-later
// A small RGBA drawing surface for the starter project's placeholder pictures: boxes, frames,
// polygons and labels set in a font made by the font builder.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pictures/font_builder.h"

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

Rgba Colour(uint32_t rgb);   // 0xRRGGBB, opaque

class Sketch {
public:
    Sketch(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    void Fill(int x, int y, int w, int h, Rgba colour);
    void Frame(int x, int y, int w, int h, Rgba colour);
    // Pixels whose centres lie inside the polygon.
    void Polygon(const std::vector<std::pair<double, double>>& points, Rgba colour);
    // Text of the font's code page from pen x with the top of its 13-row cells at y, each cell
    // scaled up `scale` times; the font's ink is coverage (a font built white on black).
    void Text(const BuiltFont& font, int x, int y, const std::string& text, Rgba colour, int scale = 1);
    static int TextWidth(const BuiltFont& font, const std::string& text, int scale = 1);
    // Text centred in the box.
    void Label(const BuiltFont& font, int x, int y, int w, int h, const std::string& text, Rgba colour, int scale = 1);
    // A copy of the rectangle.
    Sketch Crop(int x, int y, int w, int h) const;

    bool Save(const std::string& path, std::string* error) const;

private:
    void Blend(int x, int y, Rgba colour, int coverage);   // coverage 0..255
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// A font for labels: the builder's cells white on black, so that a pixel's level is coverage.
bool LabelFont(const std::string& file, BuiltFont* out, std::string* error);
