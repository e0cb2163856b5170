// SPDX-License-Identifier: GPL-2.0-or-later
// Fixtures for the document tests: a headless machine, a fresh current folder with data/, tiny
// fonts whose cells are recognisable, and documents built here from a few records.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "res/resource.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"
#include "viewer/document.h"

namespace doctest {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::BuildDocument;
using testsupport::Ink;
using testsupport::InkOf;
using testsupport::LinkRec;
using testsupport::PicRec;
using testsupport::Text;
using PageSpec = testsupport::PageRec;

constexpr int kWidth = 6;   // every advance, but font 1's 'H' (7)

inline Bytes FontGlyphs(int font, int cells = 256) {
    return testsupport::InkedFont(font, cells);
}
inline Bytes FontWidths(int font, int cells = 256) {
    Bytes out(cells, kWidth);
    if (font == 1 && cells > 'H' - 32) out['H' - 32] = 7;
    return out;
}

// A .btm picture: width, height, then the pixels.
inline Bytes BuildPicture(int w, int h, const std::vector<uint16_t>& pixels) {
    return testsupport::PictureBytes(w, h, pixels);
}

inline uint16_t Pixel(const Picture* p, int x, int y) {
    return PicturePixels(p)[static_cast<size_t>(y) * p->width + x];
}

// True when the 13 rows of columns [x0, x1) at rows from y all hold `ink`.
inline bool Filled(const Picture* p, int x0, int x1, int y, uint16_t ink) {
    for (int r = y; r < y + GLYPH_HEIGHT; r++)
        for (int c = x0; c < x1; c++)
            if (Pixel(p, c, r) != ink) return false;
    return true;
}

inline bool AllZero(const Picture* p) {
    const uint16_t* px = PicturePixels(p);
    for (size_t k = 0; k < size_t(p->width) * p->height; k++)
        if (px[k]) return false;
    return true;
}

// A headless machine and a fresh current folder with data/ for each test.
class DocFixture : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("jqdoc-");
        ASSERT_TRUE(scratch_->Made());
        folder_ = scratch_->Path();
        previous_ = fs::current_path();
        fs::current_path(folder_);
        fs::create_directories(folder_ / "data");
        MachineConfig config;
        config.display = DisplayKind::Headless;
        MachinePowerOn(config);
        ASSERT_EQ(resource.Open(nullptr), 1);
    }
    void TearDown() override {
        resource.Close();
        MachinePowerOff();
        fs::current_path(previous_);
        scratch_.reset();
    }

    void Write(const std::string& name, const Bytes& bytes) {
        testsupport::WriteBytes(folder_ / "data" / name, bytes);
    }
    void WriteFonts() {
        for (int f = 1; f <= 5; f++) {
            Write("font" + std::to_string(f) + ".jqf", FontGlyphs(f));
            Write("font" + std::to_string(f) + ".jqs", FontWidths(f));
        }
    }
    // How many Loads of `name` are not yet given back (0 when not held).
    int UseCount(const char* name) const {
        for (LoadedEntry* e = resource.loaded; e; e = e->next)
            if (strncasecmp(e->name, name, 12) == 0) return e->useCount;
        return 0;
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path folder_, previous_;
    CResource resource;
};

}  // namespace doctest
