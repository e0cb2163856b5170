/*
 * Builds a complete small issue as byte vectors and writes it to a temporary folder for the reader
 * to run in. The constructor makes the folder, then passes pictures, fonts, documents, modules and
 * the closing text through Put into data/. Tests can afterwards replace or remove single files, or
 * add an archive beside data/. The flat colours from GlyphColour and PictureBytes let a test tell
 * from one pixel what was drawn there. The destructor deletes the folder.
 */
#include "fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so the value is little-endian whatever the host's byte order.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Pads with zeros up to width; a name that fills the width gets no zero byte, and a longer one is
// cut.
void PutName(std::vector<uint8_t>* out, const std::string& name, size_t width) {
    for (size_t i = 0; i < width; ++i) out->push_back(i < name.size() ? name[i] : 0);
}
// Overwrites bytes already in the vector, so at + 4 must not exceed its size.
void Set32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Cell 0 is the space, hence the + 32; from cell 224 on the codes wrap to 0. Unlike a real font,
// the space is inked too.
std::vector<uint8_t> FontCells(int font) {
    std::vector<uint8_t> out;
    for (int cell = 0; cell < 256; ++cell) {
        uint16_t colour = GlyphColour((cell + 32) & 0xFF);
        // Flipping this bit moves the value by 32, while font 1's colours lie multiples of 33
        // apart, so no cell of fonts 2 to 5 has a colour of font 1.
        if (font != 1) colour = static_cast<uint16_t>(colour ^ 0x0020);
        for (int p = 0; p < 130; ++p) Put16(&out, colour);
    }
    return out;
}

}  // namespace

uint16_t GlyphColour(int character) {
    // Distinct and never 0 for the 256 codes; far from the pictures' colours.
    uint32_t c = static_cast<uint32_t>(character & 0xFF);
    // 'b' (98) gives 2113 + 98 * 33 = 5347; code 255 gives 10528, so 16 bits are enough.
    return static_cast<uint16_t>(0x0841 + c * 0x21);
}

std::vector<uint8_t> PictureBytes(int width, int height, uint16_t colour) {
    std::vector<uint8_t> out;
    Put16(&out, width);
    Put16(&out, height);
    for (int i = 0; i < width * height; ++i) Put16(&out, colour);
    return out;
}

// The header takes 4 + 4 + 80 = 88 bytes and each table entry 8. Record offsets are known only
// once the earlier pages are written, so the table goes out with zeros and is patched. With two
// pages the first record starts at 104.
std::vector<uint8_t> DocumentBytes(const std::string& title, const std::vector<PageSource>& pages) {
    std::vector<uint8_t> out;
    Put32(&out, 0);
    Put32(&out, static_cast<uint32_t>(pages.size()));
    PutName(&out, title, 80);
    size_t table = out.size();
    for (size_t i = 0; i < pages.size(); ++i) {
        Put32(&out, static_cast<uint32_t>(i + 1));
        Put32(&out, 0);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        Set32(&out, table + 8 * i + 4, static_cast<uint32_t>(out.size()));
        size_t record = out.size();
        Put32(&out, 0);                  // text offset, set below
        Put32(&out, 0xFFFFFFFF);         // no pictures
        // Each link takes 33 bytes: five numbers and a 13-byte name. An x1 of -1 would read as the
        // end mark written after the loop.
        for (const LinkRecord& l : pages[i].links) {
            Put32(&out, l.x1);
            Put32(&out, l.y1);
            Put32(&out, l.x2);
            Put32(&out, l.y2);
            Put32(&out, l.page);
            PutName(&out, l.name, 13);
        }
        Put32(&out, 0xFFFFFFFF);
        Set32(&out, record, static_cast<uint32_t>(out.size()));
        for (char c : pages[i].text) out.push_back(static_cast<uint8_t>(c));
        out.push_back(255);
    }
    return out;
}

// One channel playing a looped square wave at full volume from the first row.
std::vector<uint8_t> TinyXm() {
    std::vector<uint8_t> out;
    PutName(&out, "Extended Module: ", 17);
    PutName(&out, "fixture", 20);
    out.push_back(0x1A);
    PutName(&out, "e2e", 20);
    Put16(&out, 0x0104);
    // The size counts this field too: 4 + 8 * 2 + 256 = 276.
    Put32(&out, 276);
    Put16(&out, 1);     // song length
    Put16(&out, 0);     // restart
    Put16(&out, 2);     // channels
    Put16(&out, 1);     // patterns
    Put16(&out, 1);     // instruments
    Put16(&out, 1);     // linear frequencies
    Put16(&out, 6);     // tempo
    Put16(&out, 125);   // BPM
    for (int i = 0; i < 256; ++i) out.push_back(0);
    // Pattern: 64 rows; row 0 starts C-4 with instrument 1 on channel 0.
    std::vector<uint8_t> rows = {0x83, 49, 1, 0x80};
    // 0x83 announces a note and an instrument byte; a bare 0x80 is an empty cell. Each row needs
    // one cell per channel, so the data is 4 + 63 * 2 = 130 bytes.
    for (int r = 1; r < 64; ++r) {
        rows.push_back(0x80);
        rows.push_back(0x80);
    }
    Put32(&out, 9);
    out.push_back(0);
    Put16(&out, 64);
    Put16(&out, static_cast<uint32_t>(rows.size()));
    out.insert(out.end(), rows.begin(), rows.end());
    // Instrument with one sample.
    Put32(&out, 263);
    PutName(&out, "square", 22);
    out.push_back(0);
    Put16(&out, 1);
    Put32(&out, 40);
    // Sample map, volume envelope, panning envelope and their 14 settings, all zero. With the
    // fields around them they make up the 263 bytes declared above.
    for (int i = 0; i < 96 + 48 + 48 + 14; ++i) out.push_back(0);
    Put16(&out, 0);     // fadeout
    for (int i = 0; i < 22; ++i) out.push_back(0);
    Put32(&out, 64);    // sample length
    Put32(&out, 0);     // loop start
    Put32(&out, 64);    // loop length
    out.push_back(64);  // volume
    out.push_back(0);   // finetune
    out.push_back(1);   // forward loop, 8-bit
    out.push_back(128); // panning
    out.push_back(0);   // relative note
    out.push_back(0);
    PutName(&out, "square", 22);
    for (int i = 0; i < 64; ++i) {
        // XM samples are stored as differences. The first 32 values stay at 100; then -200, which
        // wraps to 56 in a signed byte, takes the sum to 156, which is -100 in 8 bits.
        int8_t delta = i == 0 ? 100 : i == 32 ? static_cast<int8_t>(-200 + 256) : 0;
        out.push_back(static_cast<uint8_t>(delta));
    }
    return out;
}

Issue::Issue() {
    std::string templ = (std::filesystem::temp_directory_path() / "jq-e2e-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero
    // byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    dir_ = mkdtemp(buf.data());
    std::filesystem::create_directory(dir_ + "/data");

    Put("n_panel.btm", PictureBytes(640, 480, kPanel));
    Put("n_strz_n.btm", PictureBytes(6, 6, kLinkPointer));
    Put("n_strz_l.btm", PictureBytes(6, 6, kPreviousPointer));
    Put("n_strz_r.btm", PictureBytes(6, 6, kNextPointer));
    Put("n_help.btm", PictureBytes(16, 8, kHelp));
    Put("n_msx.btm", PictureBytes(16, 8, kMusic));
    Put("n_menu.btm", PictureBytes(16, 8, kMenu));
    Put("n_back.btm", PictureBytes(16, 8, kBack));
    Put("n_exit.btm", PictureBytes(16, 8, kExit));

    Put("n_mvl.btm", PictureBytes(640, 480, kTitle));
    // The title overlay: a colour frame around a black (colour-key) middle.
    std::vector<uint8_t> overlay = PictureBytes(40, 20, kTitleOverlay);
    for (int y = 5; y < 15; ++y) {
        for (int x = 10; x < 30; ++x) {
            // Pixels start after the 4-byte size, two bytes each: (10, 5) is at 4 + 2 * 210 = 424.
            overlay[4 + 2 * (y * 40 + x)] = 0;
            overlay[5 + 2 * (y * 40 + x)] = 0;
        }
    }
    Put("n_mvlru.btm", overlay);
    Put("n_cov.btm", PictureBytes(640, 480, kCover));
    Put("n_cov_jq.btm", PictureBytes(30, 30, kCoverJq));
    Put("n_cov_6.btm", PictureBytes(30, 30, kCover6));

    for (int f = 1; f <= 5; ++f) {
        std::string base = "font" + std::to_string(f);
        Put(base + ".jqf", FontCells(f));
        Put(base + ".jqs", std::vector<uint8_t>(256, 10));
    }

    // Rows are given 25 higher than they are stored: 165 to 200 becomes 140 to 175.
    auto third = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return LinkRecord{x1, y1 - 25, x2, y2 - 25, 1, "third.jqa"};
    };
    // The first two links share rows 140 to 175 and overlap for x 150 to 200, so their order
    // decides which one is hit there.
    PageSource menu1{"a",
                     {{100, 140, 200, 175, 2, "second.jqa"},
                      third(150, 165, 250, 200),
                      {300, 140, 350, 175, 0, "music2.xm"},
                      third(20, 440, 100, 470),
                      third(400, 210, 410, 230),
                      third(0, 0, 120, 60)}};
    Put("mainmenu.jqa", DocumentBytes("M", {menu1, {"b", {}}}));
    Put("second.jqa", DocumentBytes("S", {{"x", {}}, {"y", {}}, {"z", {}}}));
    Put("third.jqa", DocumentBytes("T", {{"t", {}}}));
    Put("help.jqa", DocumentBytes("H", {{"h", {}}}));
    Put("music.jqa", DocumentBytes("U", {{"u", {}}}));
    Put("morvala.jqa", DocumentBytes("O", {{"o", {}}}));

    Put("music1.xm", TinyXm());
    Put("music2.xm", TinyXm());

    // The closing text ends at its zero byte; what follows must not be printed.
    std::string text = std::string(kClosingText) + '\0' + "not printed";
    Put("oskel.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

Issue::~Issue() {
    // Setting the variable to anything, even an empty value, keeps the folder for inspection.
    if (!std::getenv("JQ_E2E_KEEP")) std::filesystem::remove_all(dir_);
}

// Replaces a file of the same name, so a test can override one default and keep the rest.
void Issue::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(dir_ + "/data/" + name, bytes);
}

void Issue::Remove(const std::string& name) {
    std::filesystem::remove(dir_ + "/data/" + name);
}

void Issue::RemoveIntroPictures() {
    for (const char* name : {"n_mvl.btm", "n_mvlru.btm", "n_cov.btm", "n_cov_jq.btm", "n_cov_6.btm"}) {
        Remove(name);
    }
}

// Each directory entry takes 24 bytes and holds no offset, so the contents must follow in the same
// order: with two entries the first starts at 4 + 2 * 24 = 52. The loose files in data/ stay in
// place.
void Issue::PutArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out;
    Put32(&out, static_cast<uint32_t>(entries.size()));
    for (const auto& [name, bytes] : entries) {
        PutName(&out, name, 12);
        Put32(&out, 0);   // plain
        Put32(&out, static_cast<uint32_t>(bytes.size()));
        Put32(&out, 0);
    }
    for (const auto& entry : entries) out.insert(out.end(), entry.second.begin(), entry.second.end());
    WriteFile(dir_ + "/jq_ruvo.dat", out);
}

}  // namespace e2e
