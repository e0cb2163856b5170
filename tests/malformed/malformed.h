// Shared pieces of the malformed-input tables: byte builders and a headless machine with a fresh
// current folder holding data/.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace malformed {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* out, uint32_t v);
void Put32(Bytes* out, int32_t v);
void Set32(Bytes* out, size_t at, int32_t v);
void PutName(Bytes* out, const std::string& name, size_t width);
Bytes Str(const std::string& s);

// Archive entries and the archive that holds them (LZO1X-1 when `compress`).
struct Entry {
    std::string name;
    Bytes data;
    bool compress = false;
};
Bytes Compress(const Bytes& in);
Bytes Archive(const std::vector<Entry>& entries);

// Documents: pages with text, pictures and links, laid out as the viewer reads them.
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
    Bytes text;   // taken as it is: add the end code 255 where the row wants one
    std::vector<PicRec> pictures;
    std::vector<LinkRec> links;
};
Bytes Document(const std::string& title, int32_t pageCount, const std::vector<PageSpec>& pages);
// Offsets inside a Document() of one page: the record, and the text.
constexpr size_t kFirstRecord = 96;

Bytes Picture(int width, int height, uint16_t ink);
// Cell i of font f is Ink(f, i) all over, but the space (cell 0) is blank.
uint16_t Ink(int font, int cell);
uint16_t InkOf(int font, char c);
Bytes FontGlyphs(int font, int cells);

// A headless machine and a fresh current folder with data/, per test.
class Folder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Write(const std::string& path, const Bytes& bytes);   // relative to the folder
    std::filesystem::path folder_, previous_;
};

}  // namespace malformed
