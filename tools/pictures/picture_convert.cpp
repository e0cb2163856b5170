#include "tools/pictures/picture_convert.h"

#include "tools/pictures/rgb565.h"

std::vector<uint8_t> PictureFromPng(const PngImage& image) {
    std::vector<uint8_t> btm(4 + size_t(2) * image.width * image.height);
    btm[0] = uint8_t(image.width);
    btm[1] = uint8_t(image.width >> 8);
    btm[2] = uint8_t(image.height);
    btm[3] = uint8_t(image.height >> 8);
    const uint8_t* p = image.pixels.data();
    uint8_t* q = btm.data() + 4;
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i, p += 4, q += 2) {
        uint16_t pixel = p[3] == 0 ? 0 : InkRgb565(p[0], p[1], p[2]);
        q[0] = uint8_t(pixel);
        q[1] = uint8_t(pixel >> 8);
    }
    return btm;
}

bool PictureFromPngFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    PngImage image;
    if (!ReadPng(path, &image, error)) return false;
    *out = PictureFromPng(image);
    return true;
}
