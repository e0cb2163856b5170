// A small issue for the export tests, written as loose files into a folder: fonts whose cells
// are recognisable, a panel smaller than the screen, documents built here from a few records,
// a picture and a short module.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ims/test_xm.h"

namespace exporttest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Cell i of font f is filled with Ink(f, i); the space (cell 0) is blank. Every advance is 6.
inline uint16_t Ink(int font, int cell) { return uint16_t(font << 12 | (cell + 1)); }
inline uint16_t InkOf(int font, uint8_t c) { return Ink(font, (c - 32) & 255); }

constexpr uint16_t kPanelInk = 0x2945;   // the panel, 320 x 240, centred on the screen
constexpr uint16_t kPictureInk = 0xF800;  // pic.btm, 8 x 8, on page 1 of the main menu

inline void Put16(Bytes* out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
inline void PutName(Bytes* out, const std::string& name) {
    for (size_t k = 0; k < 13; k++) out->push_back(k < name.size() ? uint8_t(name[k]) : 0);
}

struct PicRec {
    std::string name;
    int32_t x, y, keyed;
};
struct LinkRec {
    int32_t x1, y1, x2, y2, page;
    std::string name;
};
struct PageDef {
    int32_t number;
    Bytes text;   // ended by 255 here unless it holds one
    std::vector<PicRec> pictures;
    std::vector<LinkRec> links;
};

inline Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(255);
    return out;
}

// Header, page table, then each page's record followed by its text.
inline Bytes BuildDocument(const std::string& title, int32_t pageCount, const std::vector<PageDef>& pages) {
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, pageCount);
    for (size_t k = 0; k < 80; k++) doc.push_back(k < title.size() ? uint8_t(title[k]) : 0);
    size_t at = 88 + 8 * pages.size();
    std::vector<size_t> records;
    for (const PageDef& p : pages) {
        records.push_back(at);
        at += 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4 + p.text.size();
    }
    for (size_t k = 0; k < pages.size(); k++) {
        Put32(&doc, pages[k].number);
        Put32(&doc, int32_t(records[k]));
    }
    for (const PageDef& p : pages) {
        Put32(&doc, int32_t(doc.size() + 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4));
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

inline Bytes BuildPicture(int w, int h, uint16_t ink) {
    Bytes out;
    Put16(&out, uint16_t(w));
    Put16(&out, uint16_t(h));
    for (int k = 0; k < w * h; k++) Put16(&out, ink);
    return out;
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline fs::path Scratch(const std::string& name) {
    std::string path = (fs::temp_directory_path() / ("jqexport-" + name + "-XXXXXX")).string();
    if (!mkdtemp(path.data())) ADD_FAILURE() << "mkdtemp failed";
    return path;
}

// Page 1 of the main menu: "Caf\x82 <menu> & more" in font 2, then a second line in font 1 with
// code 9 hiding 13 and 255; pic.btm on page row 100; links to a page, a missing document, a
// module, a missing module, a missing page and "silence". second.jqa has pages 1, 2 and 5 of 5.
inline const std::vector<LinkRec>& MenuLinks() {
    static const std::vector<LinkRec> links = {
        {8, 40, 100, 53, 2, "second.jqa"}, {8, 53, 100, 66, 1, "missing.jqa"}, {8, 66, 100, 79, 0, "tune.xm"},
        {8, 79, 100, 92, 0, "gone.xm"},    {8, 92, 100, 105, 3, "second.jqa"}, {8, 105, 100, 118, 0, "silence"},
    };
    return links;
}

inline void WriteFixtureIssue(const fs::path& dir) {
    fs::create_directories(dir);
    for (int f = 1; f <= 5; f++) {
        Bytes glyphs, widths(256, 6);
        for (int i = 0; i < 256; i++)
            for (int p = 0; p < 130; p++) Put16(&glyphs, i == 0 ? 0 : Ink(f, i));
        WriteBytes(dir / ("font" + std::to_string(f) + ".jqf"), glyphs);
        WriteBytes(dir / ("font" + std::to_string(f) + ".jqs"), widths);
    }
    WriteBytes(dir / "n_panel.btm", BuildPicture(320, 240, kPanelInk));
    WriteBytes(dir / "pic.btm", BuildPicture(8, 8, kPictureInk));

    Bytes first = {3};
    for (char c : std::string("Caf\x82 <menu> & more")) first.push_back(uint8_t(c));
    for (int c : {13, 2}) first.push_back(uint8_t(c));
    for (char c : std::string("line two")) first.push_back(uint8_t(c));
    for (int c : {9, 13, 255, 13, 255}) first.push_back(uint8_t(c));
    first.push_back('!');
    first.push_back(255);
    WriteBytes(dir / "mainmenu.jqa",
               BuildDocument("Main menu", 2,
                             {{1, first, {{"pic.btm", 300, 135, 0}}, MenuLinks()}, {2, Text("Page two of the menu"), {}, {}}}));
    WriteBytes(dir / "second.jqa",
               BuildDocument("Second", 5,
                             {{1, Text("First of second"), {{"nopic.btm", 0, 35, 1}}, {}},
                              {2, Text("Zweite Seite"), {}, {{8, 40, 200, 53, 1, "mainmenu.jqa"}}},
                              {5, Text("Last"), {}, {}}}));
    WriteBytes(dir / "help.jqa",
               BuildDocument("Help", 1,
                             {{1, Text("Help text"), {}, {{8, 40, 50, 53, 1, "broken.jqa"}, {8, 53, 50, 66, 1, "cut.jqa"}}}}));
    // Damaged documents: one that is no document, one whose link list runs off its end.
    WriteBytes(dir / "broken.jqa", Bytes(100, 'x'));
    Bytes cut = BuildDocument("Cut short", 1, {{1, Text("Cut"), {}, {{8, 40, 50, 53, 1, "help.jqa"}, {8, 53, 50, 66, 1, "help.jqa"}}}});
    cut.resize(cut.size() - 30);
    WriteBytes(dir / "cut.jqa", cut);
    Bytes tune = WriteXm(ToneThenSilence(49));
    WriteBytes(dir / "tune.xm", tune);
    WriteBytes(dir / "music1.xm", tune);
}

// Runs a command line; its standard output and error, merged, in *output.
inline int RunCommand(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace exporttest
