// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files through libpng: 8-bit RGB, no alpha, made in memory.
#include "png_writer.h"

#include <png.h>

#include <vector>

namespace machine {
namespace {

// Has libpng write into the caller's vector instead of a file. MakePng registers the vector as
// libpng's io pointer, Append fetches it back and adds each piece as it comes, and Flush has
// nothing to do because the bytes are already in memory. Rows are repacked to three bytes a pixel
// and handed over one at a time.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

bool MakePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* out) {
    out->clear();
    std::vector<png_byte> row(size_t(width) * 3);   // before setjmp: nothing to unwind
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: setjmp is reached only with both structs made. A libpng error in a call
    // below comes back here with a nonzero value.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* p = pixels + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = png_byte(p[x] >> 16);
            row[x * 3 + 1] = png_byte(p[x] >> 8);
            row[x * 3 + 2] = png_byte(p[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace machine
