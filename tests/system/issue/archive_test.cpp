// SPDX-License-Identifier: GPL-2.0-or-later
// The archive as built: every name the reader asks for by itself, pictures that fit their
// places, a closing text with its zero byte, and documents whose every page has ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/screen.h"
#include "tests/system/issue/issue_support.h"

namespace issue {
namespace {

// Names the reader fetches without a document naming them.
std::vector<const char*> ReaderNames() {
    std::vector<const char*> names = {
        PANEL_PICTURE,       LINK_POINTER_PICTURE,        PREVIOUS_POINTER_PICTURE, NEXT_POINTER_PICTURE,
        HELP_PICTURE,        MUSIC_PICTURE,               MENU_PICTURE,             BACK_PICTURE,
        EXIT_PICTURE,        INTRO_TITLE_PICTURE,         INTRO_TITLE_OVERLAY_PICTURE, INTRO_COVER_PICTURE,
        INTRO_COVER_JQ_PICTURE, INTRO_COVER_6_PICTURE,    MAIN_MENU,                HELP_DOCUMENT,
        MUSIC_DOCUMENT,      CORNER_DOCUMENT,             FIRST_MODULE,             SECOND_MODULE,
        CLOSING_TEXT,
    };
    // Each font needs two entries, its glyphs and its widths, so a font added to FONT_COUNT is
    // looked for here without a change to the list above.
    for (int f = 0; f < FONT_COUNT; ++f) names.insert(names.end(), {FONT_GLYPH_NAMES[f], FONT_WIDTH_NAMES[f]});
    return names;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

// An entry is a little-endian 16-bit width, a height of the same form, then two bytes for each
// pixel, row by row. A 24 by 24 picture starts 24, 0, 24, 0 and is 4 + 2 * 576 = 1156 bytes long.
// Entry returns no bytes for a name it can't read, so a missing picture gives false at the first
// size test.
bool ReadPicture(const std::string& name, Picture* p) {
    std::vector<uint8_t> b = Entry(name);
    if (b.size() < 4) return false;
    p->width = b[0] | b[1] << 8;
    p->height = b[2] | b[3] << 8;
    // The size must match exactly, so trailing bytes fail as well as missing ones. A bare header
    // with a zero width or height still passes, so callers that need pixels must test for them.
    if (b.size() != 4 + 2 * static_cast<size_t>(p->width) * p->height) return false;
    p->pixels.resize(static_cast<size_t>(p->width) * p->height);
    for (size_t i = 0; i < p->pixels.size(); ++i) p->pixels[i] = static_cast<uint16_t>(b[4 + 2 * i] | b[5 + 2 * i] << 8);
    return true;
}

size_t Zeros(const Picture& p) { return static_cast<size_t>(std::count(p.pixels.begin(), p.pixels.end(), 0)); }

TEST(SampleArchive, ListsEveryNameTheReaderAsksFor) {
    std::vector<std::string> names = ListedNames();
    ASSERT_FALSE(names.empty()) << "jqtool list printed nothing";
    // The names are std::string on one side, so std::find compares the text and not the pointers.
    for (const char* name : ReaderNames())
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is missing";
    // Sorting puts equal names side by side, where adjacent_find sees them. It works on a copy and
    // leaves the listed order alone.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name is packed twice";
}

TEST(SampleArchive, ScreenPicturesAreOpaqueAndFull) {
    // Opaque sprites show pixel 0 as black; the panel and the intro's backgrounds have none.
    for (const char* name : {PANEL_PICTURE, INTRO_TITLE_PICTURE, INTRO_COVER_PICTURE}) {
        Picture p;
        ASSERT_TRUE(ReadPicture(name, &p)) << name;
        EXPECT_EQ(p.width, SCREEN_WIDTH) << name;
        EXPECT_EQ(p.height, SCREEN_HEIGHT) << name;
        EXPECT_EQ(Zeros(p), 0u) << name;
    }
}

TEST(SampleArchive, ButtonPicturesLieInsideTheirButtons) {
    struct Case {
        const char* name;
        ScreenPlace at;   // sprite position
        int hit;          // the button's row of the panel table, bounds exclusive
    };
    const Case cases[] = {
        {HELP_PICTURE, HELP_PLACE, HIT_HELP}, {MUSIC_PICTURE, MUSIC_PLACE, HIT_MUSIC}, {MENU_PICTURE, MENU_PLACE, HIT_MENU},
        {BACK_PICTURE, BACK_PLACE, HIT_BACK}, {EXIT_PICTURE, EXIT_PLACE, HIT_EXIT},
    };
    Picture panel;
    ASSERT_TRUE(ReadPicture(PANEL_PICTURE, &panel));
    for (const Case& c : cases) {
        // The panel table is indexed by the distance from HIT_HELP, so its rows must stay in the
        // order of the HIT_ values, with help's row first.
        const PanelRow& row = PANEL_ROWS[c.hit - HIT_HELP];
        Picture p;
        ASSERT_TRUE(ReadPicture(c.name, &p)) << c.name;
        EXPECT_GT(p.width * p.height, 0) << c.name;
        // Both edges of a row lie outside the button. With x1 = 10 and x2 = 30 the usable columns
        // are 11 to 29: a sprite at 11 that is 19 wide ends at 11 + 19 = 30, one past its last
        // column, which is why the far edges are tested with LE and the near ones with GT.
        EXPECT_GT(c.at.x, row.x1) << c.name;
        EXPECT_GT(c.at.y, row.y1) << c.name;
        EXPECT_LE(c.at.x + p.width, row.x2) << c.name;
        EXPECT_LE(c.at.y + p.height, row.y2) << c.name;
        EXPECT_EQ(Zeros(p), 0u) << c.name;
        // a highlight differs from the panel beneath it, and differs by being brighter
        long brighter = 0, darker = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                uint16_t a = p.pixels[static_cast<size_t>(y) * p.width + x];
                uint16_t b = panel.pixels[static_cast<size_t>(c.at.y + y) * SCREEN_WIDTH + c.at.x + x];
                // Brightness is the plain sum of the three channels. Green has six bits and the
                // others five, so it is halved to weigh the same: white, 0xFFFF, gives 31 + 63 / 2
                // + 31 = 93.
                int la = (a >> 11) + ((a >> 5) & 63) / 2 + (a & 31), lb = (b >> 11) + ((b >> 5) & 63) / 2 + (b & 31);
                brighter += la > lb;
                darker += la < lb;
            }
        // Equal pixels count for neither side. A 60 by 20 sprite has 1200 pixels, so more than 400
        // must be brighter than the panel; with 500 brighter, at most 49 may be darker.
        EXPECT_GT(brighter, p.width * p.height / 3) << c.name;
        EXPECT_LT(darker, brighter / 10) << c.name;
    }
}

TEST(SampleArchive, PointersAndOverlaysAreKeyedAndOnScreen) {
    struct Case {
        const char* name;
        int x, y;                   // where the reader puts it; -1 for a pointer
        int maxWidth, maxHeight;
    };
    // An overlay may reach from its place to the right and bottom edges of the screen and no
    // further. Pointers have no fixed place, so they get a size limit instead; the walk test
    // leaves a square of the same 24 pixels out of its comparison, and the two must change
    // together.
    const Case cases[] = {
        {LINK_POINTER_PICTURE, -1, -1, 24, 24},
        {PREVIOUS_POINTER_PICTURE, -1, -1, 24, 24},
        {NEXT_POINTER_PICTURE, -1, -1, 24, 24},
        {INTRO_TITLE_OVERLAY_PICTURE, INTRO_TITLE_OVERLAY_PLACE.x, INTRO_TITLE_OVERLAY_PLACE.y,
         SCREEN_WIDTH - INTRO_TITLE_OVERLAY_PLACE.x, SCREEN_HEIGHT - INTRO_TITLE_OVERLAY_PLACE.y},
        {INTRO_COVER_JQ_PICTURE, INTRO_COVER_JQ_PLACE.x, INTRO_COVER_JQ_PLACE.y, SCREEN_WIDTH - INTRO_COVER_JQ_PLACE.x,
         SCREEN_HEIGHT - INTRO_COVER_JQ_PLACE.y},
        {INTRO_COVER_6_PICTURE, INTRO_COVER_6_PLACE.x, INTRO_COVER_6_PLACE.y, SCREEN_WIDTH - INTRO_COVER_6_PLACE.x,
         SCREEN_HEIGHT - INTRO_COVER_6_PLACE.y},
    };
    for (const Case& c : cases) {
        Picture p;
        ASSERT_TRUE(ReadPicture(c.name, &p)) << c.name;
        EXPECT_GE(p.width, 8) << c.name;
        EXPECT_LE(p.width, c.maxWidth) << c.name;
        EXPECT_LE(p.height, c.maxHeight) << c.name;
        // Pixel 0 is the transparent key here. A picture needs some of it to let the screen
        // through, and some other pixels to be seen at all.
        size_t zeros = Zeros(p);
        EXPECT_GT(zeros, 0u) << c.name << " has no transparent pixel";
        EXPECT_LT(zeros, p.pixels.size()) << c.name << " is empty";
        if (c.x < 0) {
            EXPECT_NE(p.pixels[0], 0) << c.name << ": the pointer's tip is its top-left pixel";
        }
    }
}

TEST(SampleArchive, ClosingTextEndsWithItsZeroByte) {
    std::vector<uint8_t> text = Entry(CLOSING_TEXT);
    // This stops an empty entry before back() is called on it, and asks for at least one byte of
    // text besides the terminator.
    ASSERT_GT(text.size(), 1u);
    EXPECT_EQ(text.back(), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), 0), 1) << "a zero byte inside would end the text early";
}

TEST(SampleArchive, EveryPageOfEveryDocumentHasInk) {
    testsupport::ScratchFolder dir{"issue-test-"};
    int documents = 0;
    for (const std::string& name : ListedNames()) {
        // The length test must come first: for a shorter name size() - 4 would wrap round to a
        // huge position and compare would throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jqa") != 0) continue;
        ++documents;
        Document doc;
        ASSERT_TRUE(ParseDocument(Entry(name), &doc)) << name;
        EXPECT_FALSE(doc.title.empty()) << name;
        for (const DocPage& page : doc.pages) {
            std::string png = dir.Str() + "/page.png";
            RunResult run = RunProgram(JQTOOL_PATH, {"render", ISSUE_ARCHIVE, name, std::to_string(page.number), png});
            // Every page is rendered to the same path, so a failed run has to end the test here,
            // or the picture of the page before could be measured in its place.
            ASSERT_EQ(run.status, 0) << name << " page " << page.number << ": " << run.err;
            Image image;
            ASSERT_TRUE(image.Load(png));
            long ink = 0;
            // Bytes come in fours as red, green, blue and alpha. Starting at 3 visits the alpha
            // bytes alone, so ink means any pixel that isn't fully transparent, whatever its
            // colour.
            for (size_t i = 3; i < image.rgba.size(); i += 4) ink += image.rgba[i] != 0;
            EXPECT_GT(ink, 2000) << name << " page " << page.number << " is (nearly) empty";
        }
    }
    // Without this count the loop would pass on an archive that lists no documents.
    EXPECT_GE(documents, 7);
}

TEST(SampleArchive, CheckIsClean) {
    RunResult run = RunProgram(JQTOOL_PATH, {"check", ISSUE_ARCHIVE});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
    // The number is matched exactly, unlike the lower bound in the page test, so a document added
    // to the issue needs a change here.
    EXPECT_NE(run.out.find(": clean (7 documents"), std::string::npos) << run.out;
}

// The project builds from nothing but its sources and the generators' output, without a warning.
TEST(SampleArchive, TheProjectBuildsWithoutAWarning) {
    testsupport::ScratchFolder scratch("issue_build_");
    namespace fs = std::filesystem;
    // The folder must exist before the copies, since fs::copy makes the last folder of its target
    // but not the parents.
    fs::create_directories(scratch.Path() / "work");
    for (const char* made : {"png", "music"})
        fs::copy(fs::path(ISSUE_WORK) / made, scratch.Path() / "work" / made, fs::copy_options::recursive);
    RunResult run = RunProgram(JQTOOL_PATH, {"build", ISSUE_PROJECT, scratch.File("jq_ruvo.dat")});
    EXPECT_EQ(run.status, 0) << run.err;
    // A warning need not change the exit status, so anything at all on the error stream fails the
    // test.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("checked clean"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace issue
