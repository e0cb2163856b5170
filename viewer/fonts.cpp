// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument's fonts: loading, releasing and the glyph step.
#include <cstring>

#include "app/screen.h"
#include "res/resource.h"
#include "viewer/document.h"

void CDocument::LoadFonts(CResource* from) {
    resource = from;
    for (int f = 0; f < FONT_COUNT; f++) {
        int32_t glyphBytes = 0, widthBytes = 0;
        fonts[f].glyphs = resource->Load(FONT_GLYPH_NAMES[f], &glyphBytes);
        fonts[f].glyphBytes = glyphBytes > 0 ? glyphBytes : 0;
        fonts[f].widths = resource->Load(FONT_WIDTH_NAMES[f], &widthBytes);
        fonts[f].widthBytes = widthBytes > 0 ? widthBytes : 0;
    }
    currentFont = fonts[0];
}

void CDocument::ReleaseFonts() {
    if (!resource) return;
    for (int f = 0; f < FONT_COUNT; f++) {
        resource->Release(FONT_GLYPH_NAMES[f]);
        resource->Release(FONT_WIDTH_NAMES[f]);
    }
}

void CDocument::DrawString(Picture* target, const Font& font, const char* text) {
    int64_t x = 0;
    for (const char* c = text; *c; c++) Glyph(target, font, static_cast<uint8_t>(*c), &x, 0);
}

// Copies the whole 10 x 13 cell, zeros included, then moves the pen by the width byte. A cell
// the font does not hold draws nothing; a cell over the target's edges is clipped.
void CDocument::Glyph(Picture* target, const Font& font, uint8_t c, int64_t* x, int64_t y) {
    const int32_t i = FontCell(c);
    const int64_t left = *x;
    if (i < font.widthBytes) *x += font.widths[i];
    if (!target || (i + 1) * GLYPH_BYTES > font.glyphBytes) return;

    const int64_t w = target->width, h = target->height;
    const uint8_t* cell = font.glyphs + i * GLYPH_BYTES;
    uint16_t* pixels = PicturePixels(target);
    if (left >= 0 && y >= 0 && left + GLYPH_WIDTH <= w && y + GLYPH_HEIGHT <= h) {
        uint16_t* to = pixels + y * w + left;
        for (int r = 0; r < GLYPH_HEIGHT; r++, to += w, cell += 2 * GLYPH_WIDTH)
            std::memcpy(to, cell, 2 * GLYPH_WIDTH);
        return;
    }
    const int64_t c0 = left < 0 ? -left : 0, c1 = left + GLYPH_WIDTH > w ? w - left : GLYPH_WIDTH;
    const int64_t r0 = y < 0 ? -y : 0, r1 = y + GLYPH_HEIGHT > h ? h - y : GLYPH_HEIGHT;
    for (int64_t r = r0; r < r1 && c0 < c1; r++)
        std::memcpy(pixels + (y + r) * w + left + c0, cell + (r * GLYPH_WIDTH + c0) * 2, size_t(c1 - c0) * 2);
}
