// Fixtures for the document tests: a headless machine, a fresh current folder with data/, tiny
// fonts whose cells are recognisable, and documents built here from a few records.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doc/document.h"
#include "machine/machine.h"
#include "res/resource.h"

namespace doctest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Cell i of font f (1 to 5) is filled with Ink(f, i), except the space (cell 0), which is blank.
inline uint16_t Ink(int font, int cell) {
    return static_cast<uint16_t>(font << 12 | (cell + 1));
}
inline uint16_t InkOf(int font, uint8_t c) {
    return Ink(font, (c - 32) & 255);
}
constexpr int kWidth = 6;   // every advance, but font 1's 'H' (7)

inline Bytes FontGlyphs(int font, int cells = 256) {
    Bytes out;
    for (int i = 0; i < cells; i++)
        for (int p = 0; p < GLYPH_WIDTH * GLYPH_HEIGHT; p++) {
            uint16_t v = i == 0 ? 0 : Ink(font, i);
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    return out;
}
inline Bytes FontWidths(int font, int cells = 256) {
    Bytes out(cells, kWidth);
    if (font == 1 && cells > 'H' - 32) out['H' - 32] = 7;
    return out;
}

inline void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}
inline void PutName(Bytes* out, const std::string& name) {
    for (size_t k = 0; k < 13; k++) out->push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}

struct PicRec {
    std::string name;
    int32_t x, y, keyed;
};
struct LinkRec {
    int32_t x1, y1, x2, y2, page;
    std::string name;
};
struct PageSpec {
    int32_t number;
    Bytes text;
    std::vector<PicRec> pictures;
    std::vector<LinkRec> links;
};

// Header, page table, then each page's record followed by its text (ended by 255 unless the
// text already holds one).
inline Bytes BuildDocument(const std::string& title, int32_t pageCount, const std::vector<PageSpec>& pages) {
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, pageCount);
    for (size_t k = 0; k < 80; k++) doc.push_back(k < title.size() ? static_cast<uint8_t>(title[k]) : 0);
    size_t at = 88 + 8 * pages.size();
    std::vector<size_t> records;
    for (const PageSpec& p : pages) {
        records.push_back(at);
        at += 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4 + p.text.size();
    }
    for (size_t k = 0; k < pages.size(); k++) {
        Put32(&doc, pages[k].number);
        Put32(&doc, static_cast<int32_t>(records[k]));
    }
    for (const PageSpec& p : pages) {
        Put32(&doc, static_cast<int32_t>(doc.size() + 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4));
        for (const PicRec& r : p.pictures) {
            PutName(&doc, r.name);
            Put32(&doc, r.x);
            Put32(&doc, r.y);
            Put32(&doc, r.keyed);
        }
        Put32(&doc, -1);
        for (const LinkRec& l : p.links) {
            Put32(&doc, l.x1);
            Put32(&doc, l.y1);
            Put32(&doc, l.x2);
            Put32(&doc, l.y2);
            Put32(&doc, l.page);
            PutName(&doc, l.name);
        }
        Put32(&doc, -1);
        doc.insert(doc.end(), p.text.begin(), p.text.end());
    }
    return doc;
}

inline Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(255);
    return out;
}

// A .btm picture: width, height, then the pixels.
inline Bytes BuildPicture(int w, int h, const std::vector<uint16_t>& pixels) {
    Bytes out = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
                 static_cast<uint8_t>(h >> 8)};
    for (uint16_t p : pixels) {
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
    }
    return out;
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
        std::string pattern = (fs::temp_directory_path() / "jqdoc-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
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
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder_ / "data" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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

    fs::path folder_, previous_;
    CResource resource;
};

}  // namespace doctest
