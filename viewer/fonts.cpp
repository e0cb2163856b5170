// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument's fonts: loading, releasing and the glyph step.
#include "format/font_cells.h"
#include "res/resource.h"
#include "viewer/document.h"

// Borrows each font's glyph and width tables from the resource and draws text one byte at a time.
// LoadFonts stores the resource pointer through which ReleaseFonts gives the same names back.
// Sizes that are not positive become 0, and Glyph checks both sizes before reading.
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
    if ((i + 1) * GLYPH_BYTES > font.glyphBytes) return;
    PictureBlit(target, left, y, reinterpret_cast<const uint16_t*>(font.glyphs + i * GLYPH_BYTES), GLYPH_WIDTH,
                GLYPH_HEIGHT, GLYPH_WIDTH, false);
}
