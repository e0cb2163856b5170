// SPDX-License-Identifier: GPL-2.0-or-later
// What the five fonts look like and which part each plays, for the web edition's text:
// the colour of its ink, how heavy and tall its letters are, whether it is monospaced (all read
// from its cells and widths), and from how the pages use it, its role: the body, headings, links,
// emphasis or names and commands.
#pragma once
#include <cstdint>
#include <string>

#include "format/byte_view.h"
#include "format/font_cells.h"

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb RgbOf565(uint16_t v);
std::string CssColour(Rgb c);   // "#rrggbb"
// The WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(Rgb a, Rgb b);
// `ink` made lighter (on a dark page) or darker (on a light one) until it reads on `page` with
// at least `ratio`; unchanged when it already does.
Rgb Readable(Rgb ink, Rgb page, double ratio);

struct FontLook {
    Rgb ink;              // the colour of its strokes, where the cells are not blended with the page
    double weight = 0;    // stroke pixels per letter
    int height = 0;       // rows its capital H covers
    bool mono = false;    // every printable ASCII character has the same width
    bool inked = false;   // its letters have any ink at all
};
// The look of one font from its cells and widths, its ink told apart from the antialiased edges
// and the shadow by its distance from the page colour the letters were blended on.
FontLook ReadFontLook(ByteView glyphs, ByteView widths, Rgb page);

enum FontRole { ROLE_BODY, ROLE_HEADING, ROLE_SUBHEADING, ROLE_LINK, ROLE_EMPHASIS, ROLE_CODE };

// How the exported pages use a font, counted in characters other than spaces.
struct FontUse {
    int64_t characters = 0;
    int64_t linked = 0;       // under a link
    int64_t standing = 0;     // in lines the font begins and mostly fills, after an empty line or at a page's top
};

// The body is the font of the most characters. A font mostly under links sets links; one whose
// characters mostly stand in lines of their own and whose letters are heavier or taller than the
// body's sets headings (the heaviest and tallest the first level, others the second); a
// monospaced one sets names and commands; any other, emphasis.
void AssignFontRoles(const FontLook looks[FONT_COUNT], const FontUse use[FONT_COUNT], FontRole roles[FONT_COUNT]);
