// SPDX-License-Identifier: GPL-2.0-or-later
// Fades by dithering against the colour key: a private copy of a source picture in which, at
// level 0 to 9, each pixel is the source pixel or 0 after a 3 x 3 pattern anchored at the
// picture's top-left corner. Shown as a transparent sprite it fades over what lies beneath.
#pragma once
#include <cstdint>

#include "video/picture.h"

class CTransparent {
public:
    CTransparent();
    ~CTransparent();   // releases

    // Frees any earlier copy and allocates one of the source's size (pixels unfilled until
    // SetLevel). When the copy cannot be allocated the object stays empty.
    void SetSource(const Picture* picture);
    // Fills every pixel of the copy for the level; levels outside 0..9 are taken as 0 or 9.
    void SetLevel(int level);
    Picture* GetPicture();   // the copy; nullptr when empty
    void Release();          // harmless when empty

    const Picture* source;   // borrowed
    Picture* picture;        // owned
};

// Ten levels of 3 x 3 cells, row by row; 1 keeps the source pixel.
extern const uint8_t DitherTable[10][9];
