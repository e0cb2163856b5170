// SPDX-License-Identifier: GPL-2.0-or-later
// The BDF reader and the font command on a BDF font, plain, bold and with a shadow, in code
// page 437 and in one whose bytes map elsewhere.
#include <algorithm>

#include "fuzz/font_source_fuzz.h"
#include "tools/pictures/bdf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    BdfFont font;
    std::string error;
    if (!ParseBdf(bytes, &font, &error)) {
        if (error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (!LooksLikeBdf(bytes)) return 0;
    FontRecipe options;
    fuzz::BuildAndCheck(bytes, options);
    options.bold = options.shadow = true;
    options.codepage = "CP1251";
    fuzz::BuildAndCheck(bytes, options);
    return 0;
}
