// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/tools/pictures/tool_test_util.h"
#include "tools/commands.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

uint16_t PixelAt(const std::vector<uint8_t>& btm, size_t i) {
    return uint16_t(btm[4 + 2 * i] | btm[5 + 2 * i] << 8);
}

// A PNG that declares width x height but carries the data of one row only.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto u32 = [](std::vector<uint8_t>* v, uint32_t x) {
        for (int shift = 24; shift >= 0; shift -= 8) v->push_back(uint8_t(x >> shift));
    };
    auto chunk = [&](const char* type, std::vector<uint8_t> data) {
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        uint32_t crc = 0xFFFFFFFF;
        for (uint8_t b : body) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
        }
        u32(&out, uint32_t(data.size()));
        out.insert(out.end(), body.begin(), body.end());
        u32(&out, ~crc);
    };
    std::vector<uint8_t> header;
    u32(&header, width);
    u32(&header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});   // 8-bit RGBA
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x01, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

class PictureCommands : public testing::Test {
protected:
    ScratchFolder scratch{"tools_pictures_"};
    std::string dir = scratch.Str();
    std::string Path(const char* name) { return dir + "/" + name; }
};

// Every RGB565 value, widened and written as a PNG, comes back unchanged, and the PNG that
// btm2png writes equals the one it started from. Value 0 travels as a transparent pixel.
TEST_F(PictureCommands, EveryColourSurvivesTheRoundTrip) {
    const int width = 512, height = 128;   // not square, to catch swapped header words
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int v = 0; v < 65536; ++v) {
        WidenRgb565(uint16_t(v), &rgba[size_t(v) * 4]);
        rgba[size_t(v) * 4 + 3] = v == 0 ? 0 : 255;
    }
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("all.png"), width, height, rgba.data(), &error)) << error;

    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("all.png"), Path("all.btm")}), 0);
    std::vector<uint8_t> btm = ReadFile(Path("all.btm"));
    ASSERT_EQ(btm.size(), 4u + 2u * width * height);
    EXPECT_EQ(btm[0] | btm[1] << 8, width);
    EXPECT_EQ(btm[2] | btm[3] << 8, height);
    int wrong = 0;
    for (int v = 0; v < 65536; ++v) wrong += PixelAt(btm, size_t(v)) != v;
    EXPECT_EQ(wrong, 0);

    ASSERT_EQ(RunTool(CmdBtm2Png, {"btm2png", Path("all.btm"), Path("back.png")}), 0);
    PngImage back;
    ASSERT_TRUE(ReadPng(Path("back.png"), &back, &error)) << error;
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.pixels, rgba);
}

// What png2btm makes of single pixels: rounding, the transparent key and the colours that
// would collide with it.
TEST_F(PictureCommands, PixelRules) {
    struct Case {
        uint8_t r, g, b, a;
        uint16_t expected;
    } cases[] = {
        {0, 0, 0, 0, 0x0000},          // fully transparent
        {255, 255, 255, 0, 0x0000},    // fully transparent, whatever the colour
        {0, 0, 0, 255, 0x0020},        // black would be the key: nearest is green 4/255
        {3, 0, 0, 255, 0x0020},        // a tie between green and red goes to green
        {4, 0, 0, 255, 0x0800},        // leans to red
        {0, 0, 4, 255, 0x0001},        // leans to blue
        {0, 2, 0, 255, 0x0020},
        {5, 0, 0, 255, 0x0800},        // rounds to red 1 by itself
        {255, 0, 0, 255, 0xF800},
        {0, 255, 0, 255, 0x07E0},
        {0, 0, 255, 255, 0x001F},
        {132, 130, 132, 255, 0x8410},  // 132 * 31 / 255 = 16.05, 130 * 63 / 255 = 32.1
        {123, 125, 123, 255, 0x7BEF},  // 14.9 -> 15, 30.9 -> 31
    };
    const int n = int(std::size(cases));
    std::vector<uint8_t> rgba;
    for (const Case& c : cases) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("cases.png"), n, 1, rgba.data(), &error)) << error;
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("cases.png"), Path("cases.btm")}), 0);
    std::vector<uint8_t> btm = ReadFile(Path("cases.btm"));
    ASSERT_EQ(btm.size(), 4u + 2u * n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(PixelAt(btm, size_t(i)), cases[i].expected)
            << "case " << i << ": " << int(cases[i].r) << "," << int(cases[i].g) << ","
            << int(cases[i].b) << " alpha " << int(cases[i].a);
}

// Partial alpha is no transparency a picture has: blended on the colour given, else refused
// with the count and the first pixel.
TEST_F(PictureCommands, PartialAlphaIsBlendedOnTheBackground) {
    struct Case {
        uint8_t r, g, b, a;
        uint16_t expected;   // on white (#FFFFFF)
    } cases[] = {
        {0, 0, 0, 0, 0x0000},          // fully transparent stays the key
        {0, 0, 0, 128, 0x7BEF},        // a soft black shadow: half way to white, not a black blob
        {255, 0, 0, 3, 0xFFDF},        // alpha 3 red: nearly the white it lies on, not solid red
        {255, 0, 0, 255, 0xF800},      // opaque: its own colour
        {0, 0, 255, 191, 0x421F},      // three quarters blue
    };
    const int n = int(std::size(cases));
    std::vector<uint8_t> rgba;
    for (const Case& c : cases) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    std::string error, err;
    ASSERT_TRUE(WritePngRgba(Path("soft.png"), n, 1, rgba.data(), &error)) << error;
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("soft.png"), Path("soft.btm"), "--background", "#FFFFFF"}, &err), 0)
        << err;
    std::vector<uint8_t> btm = ReadFile(Path("soft.btm"));
    ASSERT_EQ(btm.size(), 4u + 2u * n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(PixelAt(btm, size_t(i)), cases[i].expected) << "case " << i;

    // On black, a blend that rounds to 0 is not the key either.
    const uint8_t faint[] = {8, 8, 8, 10};
    ASSERT_TRUE(WritePngRgba(Path("faint.png"), 1, 1, faint, &error)) << error;
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("faint.png"), Path("faint.btm"), "--background", "#000000"}), 0);
    EXPECT_EQ(PixelAt(ReadFile(Path("faint.btm")), 0), 0x0020);

    std::remove(Path("refused.btm").c_str());
    EXPECT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("soft.png"), Path("refused.btm")}, &err), 1);
    EXPECT_TRUE(IsOneErrorLine(err, "png2btm")) << err;
    EXPECT_NE(err.find("3 pixels are partly transparent (alpha 1 to 254; the first at 1, 0)"), std::string::npos) << err;
    EXPECT_NE(err.find("--background"), std::string::npos) << err;
    EXPECT_TRUE(ReadFile(Path("refused.btm")).empty());
}

// Without dithering a flat colour between two 5-bit steps rounds to one of them everywhere;
// dithered, the pixels of every 4 x 4 block average to it.
TEST_F(PictureCommands, DitherSpreadsTheRounding) {
    const int side = 8;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {100, 135, 20, 255});
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("flat.png"), side, side, rgba.data(), &error)) << error;
    auto mean = [&](const std::vector<uint8_t>& btm, int shift, int bits) {
        double sum = 0;
        for (int i = 0; i < side * side; ++i) {
            uint16_t v = PixelAt(btm, size_t(i));
            unsigned c = v >> shift & ((1u << bits) - 1);
            sum += bits == 5 ? Widen5(c) : Widen6(c);
        }
        return sum / (side * side);
    };
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("flat.png"), Path("plain.btm")}), 0);
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("flat.png"), Path("dither.btm"), "--dither"}), 0);
    std::vector<uint8_t> plain = ReadFile(Path("plain.btm")), dither = ReadFile(Path("dither.btm"));
    std::set<uint16_t> plainValues, ditherValues;
    for (int i = 0; i < side * side; ++i) {
        plainValues.insert(PixelAt(plain, size_t(i)));
        ditherValues.insert(PixelAt(dither, size_t(i)));
    }
    EXPECT_EQ(plainValues.size(), 1u);
    EXPECT_GT(ditherValues.size(), 1u);
    const int channels[3][3] = {{11, 5, 100}, {5, 6, 135}, {0, 5, 20}};   // shift, bits, source value
    for (const auto& ch : channels) {
        EXPECT_NEAR(mean(dither, ch[0], ch[1]), ch[2], 1.0) << "channel at bit " << ch[0];
        EXPECT_GT(std::abs(mean(plain, ch[0], ch[1]) - ch[2]), std::abs(mean(dither, ch[0], ch[1]) - ch[2]))
            << "channel at bit " << ch[0];
    }
}

// Grey and palette files come in as RGBA too; opaque black in them is not the key.
TEST_F(PictureCommands, OtherPngFormats) {
    const uint8_t grey[] = {0, 255, 128};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_GRAY;
    ASSERT_TRUE(png_image_write_to_file(&image, Path("grey.png").c_str(), 0, grey, 0, nullptr));
    png_image_free(&image);

    const uint8_t indexed[] = {1, 0};
    const uint8_t palette[] = {0, 0, 255, 0, 255, 0, 0, 255};   // RGBA: clear blue, opaque red
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 2;
    ASSERT_TRUE(png_image_write_to_file(&image, Path("indexed.png").c_str(), 0, indexed, 0, palette));
    png_image_free(&image);

    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("grey.png"), Path("grey.btm")}), 0);
    ASSERT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("indexed.png"), Path("indexed.btm")}), 0);
    std::vector<uint8_t> g = ReadFile(Path("grey.btm")), i = ReadFile(Path("indexed.btm"));
    ASSERT_EQ(g.size(), 4u + 6u);
    EXPECT_EQ(PixelAt(g, 0), 0x0020);
    EXPECT_EQ(PixelAt(g, 1), 0xFFFF);
    EXPECT_EQ(PixelAt(g, 2), 0x8410);
    ASSERT_EQ(i.size(), 4u + 4u);
    EXPECT_EQ(PixelAt(i, 0), 0xF800);
    EXPECT_EQ(PixelAt(i, 1), 0x0000);
}

// No colour maps onto the key, and those that would round to it take the nearest other one.
TEST(InkRgb565, NeverZeroAndNearest) {
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                uint16_t v = InkRgb565(r, g, b);
                ASSERT_NE(v, 0) << r << "," << g << "," << b;
                if (RoundRgb565(r, g, b) != 0) {
                    EXPECT_EQ(v, RoundRgb565(r, g, b));
                    continue;
                }
                uint8_t w[3];
                WidenRgb565(v, w);
                long d = (w[0] - r) * (w[0] - r) + (w[1] - g) * (w[1] - g) + (w[2] - b) * (w[2] - b);
                // No non-zero colour of the lowest steps is nearer.
                for (uint16_t c : {0x0001, 0x0020, 0x0800, 0x0021, 0x0801, 0x0820, 0x0821, 0x0040}) {
                    WidenRgb565(c, w);
                    long e = (w[0] - r) * (w[0] - r) + (w[1] - g) * (w[1] - g) + (w[2] - b) * (w[2] - b);
                    ASSERT_LE(d, e) << r << "," << g << "," << b << " got " << v << " not " << c;
                }
            }
}

TEST_F(PictureCommands, RefusesBadInput) {
    WriteText(Path("text.png"), "this is not a PNG file at all\n");
    std::vector<uint8_t> png;
    {
        uint8_t pixel[4] = {1, 2, 3, 255};
        std::string error;
        ASSERT_TRUE(WritePngRgba(Path("one.png"), 1, 1, pixel, &error));
        png = ReadFile(Path("one.png"));
        WriteFile(Path("cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    }
    auto btm = [](int w, int h, size_t pixelBytes) {
        std::vector<uint8_t> b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
        b.resize(4 + pixelBytes, 0x11);
        return b;
    };
    WriteFile(Path("short.btm"), btm(3, 2, 11));     // one byte short of 3 x 2
    WriteFile(Path("long.btm"), btm(3, 2, 13));      // one byte too many
    WriteFile(Path("header.btm"), {7, 0, 1});        // not even a header
    WriteFile(Path("empty.btm"), btm(0, 5, 0));      // valid, but a PNG cannot be 0 wide
    WriteFile(Path("huge.btm"), btm(65535, 65535, 8));

    struct Case {
        Command command;
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {CmdPng2Btm, "png2btm", {Path("text.png"), Path("out.btm")}},
        {CmdPng2Btm, "png2btm", {Path("cut.png"), Path("out.btm")}},
        {CmdPng2Btm, "png2btm", {Path("missing.png"), Path("out.btm")}},
        {CmdPng2Btm, "png2btm", {Path("one.png"), dir + "/no/such/dir/out.btm"}},
        {CmdPng2Btm, "png2btm", {Path("one.png")}},
        {CmdBtm2Png, "btm2png", {Path("short.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("long.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("header.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("empty.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("huge.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("missing.btm"), Path("out.png")}},
        {CmdBtm2Png, "btm2png", {Path("short.btm"), Path("out.png"), "extra"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.name};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(RunTool(c.command, args, &err), 1) << c.args[0];
        EXPECT_TRUE(IsOneErrorLine(err, c.name)) << err;
    }
    EXPECT_TRUE(ReadFile(Path("out.btm")).empty());
    EXPECT_TRUE(ReadFile(Path("out.png")).empty());
}

// A picture far larger than any screen is refused from its header, before its pixels are read;
// one of exactly 4096 x 4096 pixels is read (and fails here on its missing data).
TEST_F(PictureCommands, RefusesHugePictures) {
    struct Case {
        uint32_t width, height;
        bool tooLarge;
    } cases[] = {
        {65535, 65535, true},
        {4097, 4096, true},
        {65535, 257, true},
        {4096, 4096, false},
        {65535, 256, false},
    };
    for (const Case& c : cases) {
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        WriteFile(Path("big.png"), PngDeclaring(c.width, c.height));
        std::string err;
        EXPECT_EQ(RunTool(CmdPng2Btm, {"png2btm", Path("big.png"), Path("big.btm")}, &err), 1) << name;
        EXPECT_TRUE(IsOneErrorLine(err, "png2btm")) << err;
        EXPECT_EQ(err.find("more than 16777216 pixels") != std::string::npos, c.tooLarge) << err;
        EXPECT_TRUE(ReadFile(Path("big.btm")).empty()) << name;
    }
}

}  // namespace
