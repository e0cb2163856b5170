// SPDX-License-Identifier: GPL-2.0-or-later
// A small issue written from the test: pictures of one recognisable colour each, fonts whose
// cells are one colour per character, short documents, a tiny XM and a closing text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace e2e {

// Colours of the fixture's pictures (RGB565, none of them 0).
constexpr uint16_t kPanel = 0x2104, kTitle = 0x8010, kTitleOverlay = 0xF81F, kCover = 0x0410,
                   kCoverJq = 0xFFE0, kCover6 = 0x07FF, kLinkPointer = 0xF800,
                   kPreviousPointer = 0x001F, kNextPointer = 0x07E0, kHelp = 0xFC00, kMusic = 0x841F,
                   kMenu = 0x7BEF, kBack = 0xC618, kExit = 0xFFFF;

// Every cell of font 1 is a solid block of the character's own colour.
uint16_t GlyphColour(int character);

// As stored in the document: rows are screen rows - 25.
using LinkRecord = testsupport::LinkRec;

struct PageSource {
    std::string text;                // characters only, no codes
    std::vector<LinkRecord> links;
};

std::vector<uint8_t> PictureBytes(int width, int height, uint16_t colour);
std::vector<uint8_t> DocumentBytes(const std::string& title, const std::vector<PageSource>& pages);
std::vector<uint8_t> TinyXm();

// A fresh folder with data/ holding the whole fixture issue (with the intro's pictures).
class Issue {
public:
    Issue();
    ~Issue();
    const std::string& dir() const { return dir_; }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes);   // into data/
    void Remove(const std::string& name);                                   // from data/
    void RemoveIntroPictures();
    // Writes jq_ruvo.dat with plain entries.
    void PutArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

private:
    testsupport::ScratchFolder folder_{"jq-e2e-"};
    std::string dir_;
};

// Screen geometry of the fixture.
// mainmenu.jqa page 1 links, in screen coordinates:
//   0: (100,165)-(200,200) -> second.jqa page 2   1: (150,165)-(250,200) -> third.jqa page 1
//   2: (300,165)-(350,200) -> music "music2.xm"   3: (20,440)-(100,470) -> third.jqa (under Help)
//   4: (400,210)-(410,230) -> third.jqa page 1 (for the borders)
//   5: (0,0)-(120,60) -> third.jqa page 1 (under the corner row)
constexpr const char* kClosingText = "Thanks for reading the fixture.\r\n";

}  // namespace e2e
