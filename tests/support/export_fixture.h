// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "app/screen.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"
#include "tests/support/test_xm.h"

namespace exporttest {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::BuildDocument;
using testsupport::InkOf;
using testsupport::LinkRec;
using testsupport::PicRec;
using testsupport::ReadText;
using testsupport::Text;
using testsupport::WriteBytes;
using PageDef = testsupport::PageRec;   // its text ended by 255 unless it holds one

constexpr uint16_t kPanelInk = 0x2945;   // the panel, 320 x 240, centred on the screen
constexpr uint16_t kPictureInk = 0xF800;  // pic.btm, 8 x 8, on page 1 of the main menu

inline Bytes BuildPicture(int w, int h, uint16_t ink) {
    return testsupport::SolidPicture(w, h, ink);
}

using testsupport::ScratchFolder;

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
    for (int f = 1; f <= FONT_COUNT; f++) {   // cell i of font f inked Ink(f, i); every advance is 6
        WriteBytes(dir / FONT_GLYPH_NAMES[f - 1], testsupport::InkedFont(f));
        WriteBytes(dir / FONT_WIDTH_NAMES[f - 1], Bytes(FONT_CELLS, 6));
    }
    WriteBytes(dir / PANEL_PICTURE, BuildPicture(320, 240, kPanelInk));
    WriteBytes(dir / "pic.btm", BuildPicture(8, 8, kPictureInk));

    Bytes first = {3};
    for (char c : std::string("Caf\x82 <menu> & more")) first.push_back(uint8_t(c));
    for (int c : {13, 2}) first.push_back(uint8_t(c));
    for (char c : std::string("line two")) first.push_back(uint8_t(c));
    for (int c : {9, 13, 255, 13, 255}) first.push_back(uint8_t(c));
    first.push_back('!');
    first.push_back(255);
    WriteBytes(dir / MAIN_MENU,
               BuildDocument("Main menu", 2,
                             {{1, first, {{"pic.btm", 300, 135, 0}}, MenuLinks()}, {2, Text("Page two of the menu"), {}, {}}}));
    WriteBytes(dir / "second.jqa",
               BuildDocument("Second", 5,
                             {{1, Text("First of second"), {{"nopic.btm", 0, 35, 1}}, {}},
                              {2, Text("Zweite Seite"), {}, {{8, 40, 200, 53, 1, "mainmenu.jqa"}}},
                              {5, Text("Last"), {}, {}}}));
    WriteBytes(dir / HELP_DOCUMENT,
               BuildDocument("Help", 1,
                             {{1, Text("Help text"), {}, {{8, 40, 50, 53, 1, "broken.jqa"}, {8, 53, 50, 66, 1, "cut.jqa"}}}}));
    // Damaged documents: one that is no document, one whose link list runs off its end.
    WriteBytes(dir / "broken.jqa", Bytes(100, 'x'));
    Bytes cut = BuildDocument("Cut short", 1, {{1, Text("Cut"), {}, {{8, 40, 50, 53, 1, "help.jqa"}, {8, 53, 50, 66, 1, "help.jqa"}}}});
    cut.resize(cut.size() - 30);
    WriteBytes(dir / "cut.jqa", cut);
    Bytes tune = WriteXm(ToneThenSilence(49));
    WriteBytes(dir / "tune.xm", tune);
    WriteBytes(dir / FIRST_MODULE, tune);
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
