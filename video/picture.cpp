// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/picture.h"

#include <cstdlib>

Picture* PictureAlloc(int width, int height) {
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
    auto* p = static_cast<Picture*>(std::calloc(1, PictureBytes(width, height)));
    if (!p) return nullptr;
    p->width = static_cast<uint16_t>(width);
    p->height = static_cast<uint16_t>(height);
    return p;
}

void PictureFree(Picture* p) {
    std::free(p);
}
