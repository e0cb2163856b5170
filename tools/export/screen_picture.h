// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures of the issue laid on a 640 x 480 screen of RGB565 pixels as the reader lays its
// sprites, and what the web edition makes of such screens: its RGB pixels, the page's colour, and
// a small square of it (the site's icon).
#pragma once
#include <cstdint>
#include <vector>

#include "format/byte_view.h"
#include "tools/export/font_looks.h"

using Screen = std::vector<uint16_t>;   // SCREEN_WIDTH x SCREEN_HEIGHT, 0 where nothing is drawn
Screen BlankScreen();

// Draws a .btm picture with its top-left pixel at (x, y), keyed (its 0 pixels leave the screen
// beneath) or not, cut at the screen's edges; false when the bytes are not one picture.
bool DrawPicture(Screen* screen, ByteView picture, int x, int y, bool keyed);
// As the reader centres the panel and the intro's pictures.
bool DrawPictureCentred(Screen* screen, ByteView picture);

// 8-bit RGB, each channel widened from its 5 or 6 bits; `nothing` where the screen holds 0.
std::vector<uint8_t> ScreenRgb(const Screen& screen, Rgb nothing);

// The colour the page stands on: the commonest colour of the screen under the page picture;
// `nothing` when no picture covers it.
Rgb PageColour(const Screen& screen, Rgb nothing);

// The square of `side` pixels at (x, y) of RGB pixels `width` wide, reduced to `size` x `size`
// by averaging, its part outside the picture as black.
std::vector<uint8_t> ReduceSquare(const std::vector<uint8_t>& rgb, int width, int height, int x, int y, int side,
                                  int size);
