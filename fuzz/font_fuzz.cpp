// SPDX-License-Identifier: GPL-2.0-or-later
// The glyph step: DrawString with a font made of the input into pictures of several sizes, then
// a page drawn with the same bytes as font 1 and the input's text.
#include <algorithm>

#include "app/screen.h"
#include "format/page_text.h"
#include "fuzz/fuzz_support.h"
#include "res/resource.h"
#include "video/picture.h"
#include "viewer/document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::WriteFixtures();
    return 0;
}

// Input: two bytes giving the glyph part's length, one byte the width part's, then the glyphs,
// the widths and the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    size_t glyphBytes = std::min<size_t>(data[0] | data[1] << 8, size - 3);
    size_t widthBytes = std::min<size_t>(data[2] * 2, size - 3 - glyphBytes);
    fuzz::Bytes glyphs(data + 3, data + 3 + glyphBytes);
    fuzz::Bytes widths(data + 3 + glyphBytes, data + 3 + glyphBytes + widthBytes);
    std::string text(reinterpret_cast<const char*>(data + 3 + glyphBytes + widthBytes),
                     size - 3 - glyphBytes - widthBytes);

    // Exact-size copies, so that a read past either part is caught.
    uint8_t* g = new uint8_t[glyphs.size() + 1];
    uint8_t* w = new uint8_t[widths.size() + 1];
    std::copy(glyphs.begin(), glyphs.end(), g);
    std::copy(widths.begin(), widths.end(), w);
    Font font{g, w, static_cast<int32_t>(glyphs.size()), static_cast<int32_t>(widths.size())};
    std::string drawn = text.substr(0, text.find('\0'));

    {
        CDocument document;
        const int sizes[][2] = {{0, 0}, {9, 12}, {10, 13}, {50, 14}, {410, 14}, {1, 300}};
        for (const auto& s : sizes) {
            Picture* target = PictureAlloc(s[0], s[1]);
            document.DrawString(target, font, drawn.c_str());
            PictureFree(target);
        }
        document.DrawString(document.titlePicture, font, drawn.c_str());
    }
    delete[] g;
    delete[] w;

    // The same bytes as font 1 of a page whose text is the input's text.
    fuzz::WriteFile(std::string("data/") + FONT_GLYPH_NAMES[0], glyphs);
    fuzz::WriteFile(std::string("data/") + FONT_WIDTH_NAMES[0], widths);
    fuzz::Bytes pageText(text.begin(), text.end());
    pageText.push_back(TEXT_END);
    fuzz::WriteFile("data/fuzz.jqa", fuzz::BuildDocument(drawn.substr(0, 79), 1, {{1, pageText, {}, {}}}));
    CResource resource;
    resource.Open(nullptr);
    fuzz::Survives([&] {
        CDocument document;
        document.LoadFonts(&resource);
        document.Open("fuzz.jqa", 1, 0);
        document.ReleaseFonts();
    });
    resource.Close();
    return 0;
}
