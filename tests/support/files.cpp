// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/files.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace testsupport {

// Helpers that read and write whole files in binary mode, make scratch folders and special files,
// and decode PNG files and X window dumps into 8-bit pixels without row padding. ReadXwd gets its
// bytes through ReadText, so a dump that cannot be read arrives as an empty string and fails the
// size check. The picture readers set width and height only on success.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the X's inside pattern itself, so the final name is known only after it
    // succeeds. On failure path_ stays empty, which Made() and the destructor take as no folder.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty() || std::getenv("JQ_TEST_KEEP") != nullptr) return;
    // With an error code, remove_all reports file errors there instead of throwing out of a
    // destructor, which would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0666) == 0;
}

bool MakeFullDevice(const std::string& path) {
    struct stat full;
    // The new node gets the device number of /dev/full, so the same driver answers writes to it.
    return stat("/dev/full", &full) == 0 && mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) == 0;
}

bool ReadPng(const std::string& path, int channels, int* width, int* height, std::vector<uint8_t>* pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on the format, so the format must be set first: a 2 x 2 picture takes
    // 16 bytes as RGBA, 12 as RGB.
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

bool ReadXwd(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    std::string d = ReadText(path);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
               uint8_t(d[at + 3]);
    };
    // u32 does not check its offsets, so this test must come before the first call.
    if (d.size() < 100) return false;
    // The header's fields, big-endian: header size, version, format, depth, width, height, ...
    uint32_t headerSize = u32(0), w = u32(16), h = u32(20), byteOrder = u32(28), bitsPerPixel = u32(44),
             bytesPerLine = u32(48), colours = u32(76);
    size_t bytes = bitsPerPixel / 8;
    // The pixels follow the header and a colour table of 12 bytes per entry.
    size_t start = size_t(headerSize) + size_t(colours) * 12;
    if ((bytes != 3 && bytes != 4) || w == 0 || h == 0 || start + size_t(bytesPerLine) * h > d.size()) return false;
    rgb->assign(size_t(w) * h * 3, 0);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            // Rows are stepped by bytesPerLine, as they may be padded beyond w * bytes.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data()) + start + y * bytesPerLine + x * bytes;
            uint8_t* o = &(*rgb)[(y * w + x) * 3];
            // LSBFirst: blue, green, red in memory order; MSBFirst the other way round.
            bool lsb = byteOrder == 0;
            // Counting from the end skips the leading pad byte of a 4-byte pixel: red is p[1]
            // there, p[0] with 3 bytes.
            o[0] = lsb ? p[2] : p[bytes - 3];
            o[1] = lsb ? p[1] : p[bytes - 2];
            o[2] = lsb ? p[0] : p[bytes - 1];
        }
    *width = int(w);
    *height = int(h);
    return true;
}

}  // namespace testsupport
