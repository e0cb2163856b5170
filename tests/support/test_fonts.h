// SPDX-License-Identifier: GPL-2.0-or-later
// Small source fonts for the font command's tests and fuzz seeds.
#pragma once
#include <string>

#include "tests/support/bytes.h"

namespace testsupport {

// A TrueType font of 1000 units to the em and five glyphs (none, a box `boxHeight` units high,
// a triangle with a descender, a composite of the box, a space) mapped from characters 32 to
// 126 by a format 4 cmap: capitals are the box, small letters the triangle, digits the
// composite.
Bytes TinyTrueType(int boxHeight = 700);
// A BDF font of a few characters, with and without their own boxes and widths.
std::string TinyBdf();

}  // namespace testsupport
