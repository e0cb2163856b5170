#include "tools/pictures/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool CheckSize(int width, int height, std::string* error) {
    if (width < 1 || height < 1 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        *error = "image size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is outside 1..65535";
        return false;
    }
    return true;
}

bool Write(const std::string& path, int width, int height, const uint8_t* data, int format,
           std::string* error, bool fast = false) {
    if (!CheckSize(width, height, error)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = static_cast<png_uint_32>(format);
    if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&image, path.c_str(), 0, data, 0, nullptr)) {
        *error = std::string("cannot write PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, PngImage* out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = std::string("not a readable PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width > PNG_MAX_SIDE || image.height > PNG_MAX_SIDE) {
        *error = "image size " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " is larger than 65535";
        png_image_free(&image);
        return false;
    }
    if (uint64_t(image.width) * image.height > PNG_MAX_PIXELS) {
        *error = "image size " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " is more than " + std::to_string(PNG_MAX_PIXELS) +
                 " pixels";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    try {
        out->pixels.assign(PNG_IMAGE_SIZE(image), 0);
    } catch (const std::bad_alloc&) {
        *error = "out of memory for a " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " image";
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        *error = std::string("bad PNG data: ") + image.message;
        png_image_free(&image);
        out->pixels.clear();
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    png_image_free(&image);
    return true;
}

bool WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error) {
    return Write(path, width, height, rgba, PNG_FORMAT_RGBA, error);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;   // fwrite wants a buffer even for 0
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error, bool fast) {
    return Write(path, width, height, rgb, PNG_FORMAT_RGB, error, fast);
}
