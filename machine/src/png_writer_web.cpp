// PNG files without libpng: the encoder's bytes, written whole.
#include <cstdio>

#include "png_encoder.h"
#include "png_writer.h"

namespace machine {

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    std::vector<uint8_t> png = EncodePng(pixels, width, height);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !ok) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace machine
