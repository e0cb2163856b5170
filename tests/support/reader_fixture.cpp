// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/reader_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/screen.h"
#include "format/xm.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace e2e {
namespace {

using testsupport::Put16;
using testsupport::Put32;
using testsupport::PutName;

// Writes a small issue to disk whose colours tell what is drawn where. Each character has its own
// colour from GlyphColour, so one pixel of a font 1 cell is enough to name it. The Issue
// constructor makes the data folder first and then fills it through Put with pictures, fonts,
// documents, modules and the closing text. Tests can replace or remove files afterwards, or add an
// archive beside the data folder. The files live in folder_ and go when the Issue does, unless
// that folder is kept.
std::vector<uint8_t> FontCells(int font) {
    return testsupport::FontCells(FONT_CELLS, [font](int cell) {
        uint16_t colour = GlyphColour(FontCharacter(cell));
        // Fonts other than 1 have one bit flipped, which moves the colour by 0x20. Character
        // colours lie multiples of 0x21 apart, so the result never equals the font 1 colour of
        // another character.
        return font != 1 ? static_cast<uint16_t>(colour ^ 0x0020) : colour;
    });
}

}  // namespace

uint16_t GlyphColour(int character) {
    // Distinct and never 0 for the 256 codes; far from the pictures' colours.
    uint32_t c = static_cast<uint32_t>(character & 0xFF);
    // 'A' (65) gives 0x0841 + 0x0861 = 0x10A2. Code 255 gives 0x2920, so the sum does not overflow
    // 16 bits.
    return static_cast<uint16_t>(0x0841 + c * 0x21);
}

std::vector<uint8_t> PictureBytes(int width, int height, uint16_t colour) {
    return testsupport::SolidPicture(width, height, colour);
}

std::vector<uint8_t> DocumentBytes(const std::string& title, const std::vector<PageSource>& pages) {
    std::vector<testsupport::PageRec> records;
    // Pages are numbered from 1 while the index starts at 0. Text() appends the end code, so a
    // page's text must not bring its own.
    for (size_t i = 0; i < pages.size(); ++i)
        records.push_back({static_cast<int32_t>(i + 1), testsupport::Text(pages[i].text), {}, pages[i].links});
    return testsupport::BuildDocument(title, static_cast<int32_t>(pages.size()), records);
}

// One channel playing a looped square wave at full volume from the first row.
std::vector<uint8_t> TinyXm() {
    XmHeader header;
    header.name = "fixture";
    header.tracker = "e2e";
    header.songLength = 1;
    header.channels = 2;
    header.patterns = 1;
    header.instruments = 1;
    std::vector<uint8_t> out;
    WriteXmHeader(header, &out);
    // Pattern: 64 rows; row 0 starts C-4 with instrument 1 on channel 0.
    std::vector<uint8_t> rows = {0x83, 49, 1, 0x80};
    // Each row needs an entry for both channels, and a lone 0x80 is an empty one. Row 0 takes 4
    // bytes and the other 63 rows 2 each, so the pattern header is given 130 bytes.
    for (int r = 1; r < 64; ++r) {
        rows.push_back(0x80);
        rows.push_back(0x80);
    }
    WriteXmPatternHeader(64, static_cast<uint16_t>(rows.size()), &out);
    out.insert(out.end(), rows.begin(), rows.end());
    // Instrument with one sample.
    Put32(&out, XM_INSTRUMENT_HEADER_BYTES);
    PutName(&out, "square", XM_INSTRUMENT_NAME_BYTES);
    out.push_back(0);
    Put16(&out, 1);
    Put32(&out, XM_SAMPLE_HEADER_BYTES);
    // The zeros are the note map (96), the volume and panning envelope points (48 each) and 14
    // bytes of counts, types and vibrato. All notes thus map to sample 0, with envelopes and
    // vibrato off.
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
        // XM stores samples as differences. The first step goes to 100; at 32 the step of -200 is
        // written as 56, and 100 + 56 wraps to -100 in 8 bits. That makes 32 samples high and 32
        // low, one period of the square wave.
        int8_t delta = i == 0 ? 100 : i == 32 ? static_cast<int8_t>(-200 + 256) : 0;
        out.push_back(static_cast<uint8_t>(delta));
    }
    return out;
}

Issue::Issue() {
    dir_ = folder_.Str();
    std::filesystem::create_directory(dir_ + "/data");

    Put(PANEL_PICTURE, PictureBytes(SCREEN_WIDTH, SCREEN_HEIGHT, kPanel));
    Put(LINK_POINTER_PICTURE, PictureBytes(6, 6, kLinkPointer));
    Put(PREVIOUS_POINTER_PICTURE, PictureBytes(6, 6, kPreviousPointer));
    Put(NEXT_POINTER_PICTURE, PictureBytes(6, 6, kNextPointer));
    Put(HELP_PICTURE, PictureBytes(16, 8, kHelp));
    Put(MUSIC_PICTURE, PictureBytes(16, 8, kMusic));
    Put(MENU_PICTURE, PictureBytes(16, 8, kMenu));
    Put(BACK_PICTURE, PictureBytes(16, 8, kBack));
    Put(EXIT_PICTURE, PictureBytes(16, 8, kExit));

    Put(INTRO_TITLE_PICTURE, PictureBytes(SCREEN_WIDTH, SCREEN_HEIGHT, kTitle));
    // The title overlay: a colour frame around a black (colour-key) middle.
    std::vector<uint8_t> overlay = PictureBytes(40, 20, kTitleOverlay);
    // Pixel data starts after the 4 bytes of width and height, 2 bytes per pixel in rows of 40.
    // Pixel (10, 5) is therefore at bytes 424 and 425, and both must be cleared.
    for (int y = 5; y < 15; ++y) {
        for (int x = 10; x < 30; ++x) {
            overlay[4 + 2 * (y * 40 + x)] = 0;
            overlay[5 + 2 * (y * 40 + x)] = 0;
        }
    }
    Put(INTRO_TITLE_OVERLAY_PICTURE, overlay);
    Put(INTRO_COVER_PICTURE, PictureBytes(SCREEN_WIDTH, SCREEN_HEIGHT, kCover));
    Put(INTRO_COVER_JQ_PICTURE, PictureBytes(30, 30, kCoverJq));
    Put(INTRO_COVER_6_PICTURE, PictureBytes(30, 30, kCover6));

    // Fonts count from 1, the name tables from 0. Each width is 10, the full cell, so neighbouring
    // characters start 10 pixels apart; ReadMainScreen steps through the counter by that distance.
    for (int f = 1; f <= FONT_COUNT; ++f) {
        Put(FONT_GLYPH_NAMES[f - 1], FontCells(f));
        Put(FONT_WIDTH_NAMES[f - 1], std::vector<uint8_t>(FONT_CELLS, 10));
    }

    // Takes screen rows and converts them to stored rows. The links written out in full below
    // already hold stored rows, so their 140 is screen row 165.
    auto third = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return LinkRecord{x1, y1 - LINK_ROW_OFFSET, x2, y2 - LINK_ROW_OFFSET, 1, "third.jqa"};
    };
    // Links 0 and 1 overlap on screen from (150,165) to (200,200) and lead to different documents,
    // so their order matters.
    PageSource menu1{"a",
                     {{100, 140, 200, 175, 2, "second.jqa"},
                      third(150, 165, 250, 200),
                      {300, 140, 350, 175, 0, SECOND_MODULE},
                      third(20, 440, 100, 470),
                      third(400, 210, 410, 230),
                      third(0, 0, 120, 60)}};
    Put(MAIN_MENU, DocumentBytes("M", {menu1, {"b", {}}}));
    Put("second.jqa", DocumentBytes("S", {{"x", {}}, {"y", {}}, {"z", {}}}));
    Put("third.jqa", DocumentBytes("T", {{"t", {}}}));
    Put(HELP_DOCUMENT, DocumentBytes("H", {{"h", {}}}));
    Put(MUSIC_DOCUMENT, DocumentBytes("U", {{"u", {}}}));
    Put(CORNER_DOCUMENT, DocumentBytes("O", {{"o", {}}}));

    Put(FIRST_MODULE, TinyXm());
    Put(SECOND_MODULE, TinyXm());

    // The closing text ends at its zero byte; what follows must not be printed.
    std::string text = std::string(kClosingText) + '\0' + "not printed";
    // Copying from begin to end keeps the zero byte and the text after it, which a copy as a C
    // string would lose.
    Put(CLOSING_TEXT, std::vector<uint8_t>(text.begin(), text.end()));
}

Issue::~Issue() = default;

void Issue::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    testsupport::WriteBytes(dir_ + "/data/" + name, bytes);
}

void Issue::Remove(const std::string& name) {
    // Removing a name that does not exist is not an error, so this may be repeated.
    std::filesystem::remove(dir_ + "/data/" + name);
}

void Issue::RemoveIntroPictures() {
    for (const char* name : {INTRO_TITLE_PICTURE, INTRO_TITLE_OVERLAY_PICTURE, INTRO_COVER_PICTURE, INTRO_COVER_JQ_PICTURE, INTRO_COVER_6_PICTURE}) {
        Remove(name);
    }
}

void Issue::PutArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<testsupport::ArchiveRecord> records;
    // Flags 0 and packed size 0 are the same values BuildArchive gives a file that is not
    // compressed.
    for (const auto& [name, bytes] : entries)
        records.push_back({name, 0, static_cast<int32_t>(bytes.size()), 0, bytes});   // plain
    testsupport::WriteBytes(dir_ + std::string("/") + ARCHIVE_NAME, testsupport::BuildArchive(records));
}

}  // namespace e2e
