// SPDX-License-Identifier: GPL-2.0-or-later
// A small RGBA drawing surface for the picture generator: shapes with antialiased
// edges, text through FreeType, blurred glows, and PNG output.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Color {
    float r, g, b;
};
Color Hex(uint32_t rgb);
Color Mix(Color a, Color b, float t);

// One face of a TrueType file; all faces share one FreeType library.
class Face {
public:
    explicit Face(const std::string& path);   // exits with a message when the file cannot be read
    ~Face();
    FT_Face face = nullptr;
};

struct TextStyle {
    const Face* face;
    int size;               // pixels
    Color color;
    float spacing = 0;      // extra pixels after each character
};

// A coverage mask (0..1), for text and glows.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> value;
    Mask(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0.0f) {}
    float& At(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
    void Blur(int radius, int passes = 3);   // repeated box blur
};

class Canvas {
public:
    Canvas(int width, int height);
    int width, height;
    std::vector<float> px;   // r, g, b, a per pixel, 0..1

    void Blend(int x, int y, Color c, float coverage);
    void Set(int x, int y, Color c, float alpha = 1.0f);
    Color Get(int x, int y) const;
    float Alpha(int x, int y) const { return px[(static_cast<size_t>(y) * width + x) * 4 + 3]; }

    void Fill(Color c);
    void Rect(int x, int y, int w, int h, Color c, float alpha = 1.0f);
    void VGradient(int x, int y, int w, int h, Color top, Color bottom);
    // Any shape given by an inside test, 4 x 4 samples per pixel, over a bounding box.
    void Shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside, Color c,
               float alpha = 1.0f);
    void RoundRect(float x, float y, float w, float h, float r, Color c, float alpha = 1.0f);
    void RoundFrame(float x, float y, float w, float h, float r, float thickness, Color c, float alpha = 1.0f);
    void Circle(float cx, float cy, float r, Color c, float alpha = 1.0f);
    void Ring(float cx, float cy, float r, float thickness, Color c, float alpha = 1.0f);
    void Line(float x0, float y0, float x1, float y1, float width, Color c, float alpha = 1.0f);
    void Polygon(const std::vector<std::pair<float, float>>& points, Color c, float alpha = 1.0f);
    void Arrow(float x0, float y0, float x1, float y1, float width, Color c);   // line with a head at (x1, y1)
    void Paint(const Mask& mask, int x, int y, Color c, float alpha = 1.0f);

    // Text with its baseline at y; align -1 left of x, 0 centred on x, 1 right of x. Returns its width.
    float Text(const TextStyle& style, float x, float y, const std::string& utf8, int align = -1,
               float glowRadius = 0, Color glow = {0, 0, 0}, float glowAlpha = 0);
    static float TextWidth(const TextStyle& style, const std::string& utf8);
    static Mask TextMask(const TextStyle& style, const std::string& utf8, int pad, int* baseline);

    Canvas Crop(int x, int y, int w, int h) const;
    void Paste(const Canvas& other, int x, int y);      // alpha-blended
    Canvas Scaled(int w, int h) const;                  // area average
    // Alpha 0 stays transparent, the rest opaque. With dither, colours are spread over the
    // neighbouring RGB565 levels by an ordered pattern anchored at screen position (ox, oy), so
    // gradients do not band; colours already on a level are kept exactly.
    bool WritePng(const std::string& path, bool dither = true, int ox = 0, int oy = 0) const;
};

// The overlay drawn over the background picture at (x, y): opaque where the overlay has ink
// (its edges blended with the background below), transparent elsewhere, so a keyed sprite of
// it sits seamlessly on that background.
Canvas FlattenOver(const Canvas& overlay, const Canvas& background, int x, int y);
