// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/transparent.h"

#include <cstring>

// Level L keeps its first L cells, counting along row 0, then row 1, then row 2.
const uint8_t DitherTable[10][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// The methods keep source and picture both set or both null, and both null means empty.
CTransparent::CTransparent() : source(nullptr), picture(nullptr) {}

CTransparent::~CTransparent() {
    Release();
}

// The old copy goes first, so a null p or a failed allocation leaves the object empty, not showing
// the earlier picture.
void CTransparent::SetSource(const Picture* p) {
    Release();
    if (!p) return;
    picture = PictureAlloc(p->width, p->height);
    if (picture) source = p;
}

// Each call rebuilds the copy from the source, not from the last level, so levels may come in any
// order. The source must still be alive.
void CTransparent::SetLevel(int level) {
    if (!source || !picture) return;
    if (level < 0) level = 0;
    if (level > 9) level = 9;
    const uint8_t* cells = DitherTable[level];
    const int width = source->width, height = source->height;
    const uint16_t* from = PicturePixels(source);
    uint16_t* to = PicturePixels(picture);
    for (int y = 0; y < height; ++y, from += width, to += width) {
        // Picture row 4 uses table row 1, cells 3 to 5. At most one of the three table rows is
        // mixed: level 4 has a full row, then {1, 0, 0}, then an empty one.
        const uint8_t* row = cells + (y % 3) * 3;
        if (row[0] && row[1] && row[2]) {
            std::memcpy(to, from, static_cast<size_t>(width) * 2);
        } else if (!row[0] && !row[1] && !row[2]) {
            // The copy may still hold pixels of an earlier level, so dropped rows must be cleared.
            std::memset(to, 0, static_cast<size_t>(width) * 2);
        } else {
            const uint16_t mask[3] = {static_cast<uint16_t>(row[0] ? 0xFFFF : 0),
                                      static_cast<uint16_t>(row[1] ? 0xFFFF : 0),
                                      static_cast<uint16_t>(row[2] ? 0xFFFF : 0)};
            int x = 0;
            for (; x + 3 <= width; x += 3) {
                to[x] = from[x] & mask[0];
                to[x + 1] = from[x + 1] & mask[1];
                to[x + 2] = from[x + 2] & mask[2];
            }
            // x is a multiple of 3 here, so the pattern continues unbroken: width 8 leaves columns
            // 6 and 7 for mask[0] and mask[1].
            for (; x < width; ++x) to[x] = from[x] & mask[x % 3];
        }
    }
}

Picture* CTransparent::GetPicture() {
    return picture;
}

void CTransparent::Release() {
    PictureFree(picture);
    picture = nullptr;
    source = nullptr;
}
