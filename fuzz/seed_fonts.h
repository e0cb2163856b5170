// Small fonts for the seed corpora of the font command's targets.
#pragma once
#include <string>

#include "fuzz/fuzz_support.h"

namespace fuzz {

// A TrueType font of five glyphs (none, a box, a triangle with a descender, a composite of the
// box, a space) mapped from characters 32 to 126 by a format 4 cmap.
Bytes TinyTrueType();
// A BDF font of a few characters, with and without their own boxes and widths.
std::string TinyBdf();

}  // namespace fuzz
