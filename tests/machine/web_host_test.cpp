// SPDX-License-Identifier: GPL-2.0-or-later
// The web front end's pieces that need no browser: its PNG encoder (read back by libpng) and
// its table of browser keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard.h"
#include "png_encoder.h"
#include "tests/support/files.h"
#include "web_keys.h"

namespace {

// 0x00RRGGBB, every channel changing from pixel to pixel.
uint32_t Pattern(int x, int y) { return uint32_t((x * 7 + y * 13) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 | uint32_t(x * y & 0xFF); }

// Sizes around the stored blocks' 65535 bytes: one block, a row across the boundary, many.
TEST(WebPngEncoder, LibpngReadsBackEveryPixel) {
    testsupport::ScratchFolder folder("jqpng-");
    struct {
        int width, height;
    } cases[] = {{1, 1}, {3, 2}, {150, 146}, {21845, 1}, {640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint32_t> pixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) pixels.push_back(Pattern(x, y));
        std::vector<uint8_t> png = machine::EncodePng(pixels.data(), c.width, c.height);
        std::string path = folder.File("shot.png");
        testsupport::WriteBytes(path, png);
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(testsupport::ReadPng(path, 3, &width, &height, &rgb));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        size_t wrong = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
            wrong += (uint32_t(rgb[k * 3]) << 16 | uint32_t(rgb[k * 3 + 1]) << 8 | rgb[k * 3 + 2]) != pixels[k];
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(WebKeys, BrowserKeysAreTheScriptsNames) {
    struct {
        const char* key;
        const char* name;   // "" when the PC has no such key
    } cases[] = {
        {"Escape", "Esc"},     {"Enter", "Return"},     {"Backspace", "Backspace"}, {"Tab", "Tab"},
        {" ", "Space"},        {"ArrowUp", "Up"},       {"ArrowDown", "Down"},      {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"}, {"PageUp", "PageUp"},  {"PageDown", "PageDown"},   {"Home", "Home"},
        {"End", "End"},        {"Insert", "Insert"},    {"Delete", "Delete"},       {"F1", "F1"},
        {"F5", "F5"},          {"F12", "F12"},          {"a", "a"},                 {"Q", "Q"},
        {"0", "0"},            {"9", "9"},              {"Shift", ""},              {"Alt", ""},
        {"F13", ""},           {"+", ""},               {"\xC3\xA9", ""},           {"", ""},
        {"Esc", ""},           {"Up", ""},
    };
    for (const auto& c : cases) {
        std::string name = machine::WebKeyName(c.key);
        EXPECT_EQ(name, c.name) << "key '" << c.key << "'";
        uint8_t ascii, scan;
        if (!name.empty()) {
            EXPECT_TRUE(machine::KeyByName(name.c_str(), &ascii, &scan)) << name;
        }
    }
}

}  // namespace
