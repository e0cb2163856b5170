// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/sketch.h"

#include <algorithm>

#include "format/byte_view.h"
#include "format/font_cells.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

// Paints into a plain RGBA buffer, four bytes a pixel, row after row from the top left. Fill does
// the clipping and overwrites alpha too, and Frame and Polygon draw through it. Letters go through
// Blend instead, which mixes the colour in by the ink level of a font pixel, so Text expects a
// font from LabelFont or one built the same way. Label centres a Text call, Crop copies a part
// out, and Save hands the buffer to the PNG writer.
Rgba Colour(uint32_t rgb) {
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

Sketch::Sketch(int width, int height, Rgba fill) : width_(width), height_(height), pixels_(size_t(width) * height * 4) {
    Fill(0, 0, width, height, fill);
}

void Sketch::Fill(int x, int y, int w, int h, Rgba c) {
    for (int r = std::max(y, 0); r < std::min(y + h, height_); r++)
        for (int k = std::max(x, 0); k < std::min(x + w, width_); k++) {
            uint8_t* p = &pixels_[(size_t(r) * width_ + k) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
}

void Sketch::Frame(int x, int y, int w, int h, Rgba c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

void Sketch::Polygon(const std::vector<std::pair<double, double>>& points, Rgba c) {
    for (int y = 0; y < height_; y++)
        for (int x = 0; x < width_; x++) {
            double px = x + 0.5, py = y + 0.5;
            bool inside = false;
            // Even-odd rule: each edge that crosses the pixel's row to the right of its centre
            // flips `inside`. The first test also keeps level edges, where yj equals yi, away from
            // the division. With no points j wraps round, but the loop does not run.
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                auto [xi, yi] = points[i];
                auto [xj, yj] = points[j];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
            }
            if (inside) Fill(x, y, 1, 1, c);
        }
}

void Sketch::Blend(int x, int y, Rgba c, int coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    if (p[3] == 0) {   // on nothing, a letter is opaque where it has ink
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        return;
    }
    // Moves each channel towards the colour by coverage/255: from 0 to 244 at coverage 128 gives
    // 122, and at 255 exactly 244. Alpha stays as it was.
    p[0] = uint8_t(p[0] + (c.r - p[0]) * coverage / 255);
    p[1] = uint8_t(p[1] + (c.g - p[1]) * coverage / 255);
    p[2] = uint8_t(p[2] + (c.b - p[2]) * coverage / 255);
}

int Sketch::TextWidth(const BuiltFont& font, const std::string& text, int scale) {
    int width = 0;
    for (unsigned char c : text) width += font.widths[FontCell(c)] * scale;
    return width;
}

void Sketch::Text(const BuiltFont& font, int x, int y, const std::string& text, Rgba colour, int scale) {
    for (unsigned char c : text) {
        // The cell's bottom row cuts off most fonts' underscore: it is drawn as a line there.
        if (c == '_')
            for (int k = 0; k < font.widths[FontCell(c)] * scale; k++)
                for (int sy = 0; sy < scale; sy++) Blend(x + k, y + (GLYPH_HEIGHT - 1) * scale + sy, colour, 255);
        const ByteView glyphs(font.glyphs.data(), font.glyphs.size());
        for (int r = 0; r < GLYPH_HEIGHT; r++)
            for (int k = 0; k < GLYPH_WIDTH; k++) {
                uint8_t rgb[3];
                uint16_t pixel = 0;
                glyphs.U16(GlyphPixelAt(FontCell(c), k, r), &pixel);
                // Green is taken as the coverage below: it has six bits in RGB565, where red and
                // blue have five.
                WidenRgb565(pixel, rgb);
                for (int sy = 0; sy < scale; sy++)
                    for (int sx = 0; sx < scale; sx++) Blend(x + k * scale + sx, y + r * scale + sy, colour, rgb[1]);
            }
        x += font.widths[FontCell(c)] * scale;
    }
}

void Sketch::Label(const BuiltFont& font, int x, int y, int w, int h, const std::string& text, Rgba colour, int scale) {
    // Text wider or higher than the box gets a negative offset and spills over both sides; the
    // sketch's edges alone cut it.
    Text(font, x + (w - TextWidth(font, text, scale)) / 2, y + (h - GLYPH_HEIGHT * scale) / 2, text, colour, scale);
}

Sketch Sketch::Crop(int x, int y, int w, int h) const {
    // Starts transparent, so parts of the rectangle outside this sketch stay at alpha 0.
    Sketch out(w, h);
    for (int r = 0; r < h; r++)
        for (int k = 0; k < w; k++)
            if (x + k >= 0 && y + r >= 0 && x + k < width_ && y + r < height_)
                for (int i = 0; i < 4; i++)
                    out.pixels_[(size_t(r) * w + k) * 4 + i] = pixels_[(size_t(y + r) * width_ + x + k) * 4 + i];
    return out;
}

bool Sketch::Save(const std::string& path, std::string* error) const {
    return WritePngRgba(path, width_, height_, pixels_.data(), error);
}

bool LabelFont(const std::string& file, BuiltFont* out, std::string* error) {
    FontRecipe recipe;
    recipe.source = file;
    // The same colour at top and bottom leaves no gradient, which Text would otherwise read as ink
    // growing weaker down the letter.
    recipe.top = recipe.bottom = FontRgb{255, 255, 255};
    recipe.background = FontRgb{0, 0, 0};
    return BuildFont(recipe, out, error);
}
