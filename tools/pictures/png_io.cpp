// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/pictures/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "tools/io/tool_files.h"

namespace {

// Moves PNG images between memory and files through libpng, which sees only memory here: ReadInput
// and WriteOutput do the file work. DecodePng and Write use libpng's simplified png_image
// interface, while EncodePngRgb drives the row writer itself to choose filter and compression
// level. Both encoders share this size check; the decoder has its own, with a limit on total
// pixels as well. Failures come back as false with a reason, and libpng's state is released on
// those paths too.
bool CheckSize(int width, int height, std::string* error) {
    if (width < 1 || height < 1 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        *error = "image size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is outside 1..65535";
        return false;
    }
    return true;
}

// Made in memory, then written as every output is.
bool Write(const std::string& path, int width, int height, const uint8_t* data, int format,
           std::string* error) {
    if (!CheckSize(width, height, error)) return false;
    png_image image;
    // The simplified interface requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = static_cast<png_uint_32>(format);
    // One pass, into room for the largest PNG the image can make.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> bytes(size);
    // size goes in as the buffer's capacity and comes back as the bytes used. A row stride of 0
    // means rows packed without padding.
    bool ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, data, 0, nullptr);
    if (!ok) {
        *error = std::string("cannot make the PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    // The buffer was sized for the worst case; the unused tail must not reach the file.
    bytes.resize(size);
    return WriteOutput(path, bytes, error);
}

// libpng hands over its output in pieces; they are appended to the vector registered with
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng would use its default,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// An error handler must not return to libpng. The text is saved first, then the jump lands at the
// setjmp in EncodePngRgb.
void KeepMessage(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings on stderr.
void NoWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodePngRgb(int width, int height, const uint8_t* rgb, int level, std::vector<uint8_t>* out,
                  std::string* error) {
    out->clear();
    if (!CheckSize(width, height, error)) return false;
    std::string message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, KeepMessage, NoWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "cannot make the PNG: out of memory";
        return false;
    }
    // This must come before the calls that can fail. png and info are not changed between here and
    // a jump, so their values are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "cannot make the PNG: " + message;
        // Pieces may already have been appended; a failed call leaves *out empty.
        out->clear();
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    // The offset is computed in size_t because a large image's byte count can exceed int.
    for (int y = 0; y < height; y++) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DecodePng(const uint8_t* bytes, size_t size, PngImage* out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This reads only the header, so the limits below are applied before pixel memory is reserved.
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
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
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it; libpng then converts to four 8-bit channels.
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
        // Rows may have been decoded before the fault; they are dropped so that no partial image
        // is left.
        out->pixels.clear();
        return false;
    }
    // The sides are stored only on success; after a failure they keep their earlier values.
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    png_image_free(&image);
    return true;
}

bool ReadPng(const std::string& path, PngImage* out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(path, kPngInput, &bytes, &why)) {
        *error = "cannot read: " + why;
        return false;
    }
    return DecodePng(bytes.data(), bytes.size(), out, error);
}

bool WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error) {
    return Write(path, width, height, rgba, PNG_FORMAT_RGBA, error);
}

bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error) {
    return Write(path, width, height, rgb, PNG_FORMAT_RGB, error);
}
