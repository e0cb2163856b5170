// The archive as built: every name the reader asks for by itself, pictures that fit their
// places, a closing text with its zero byte, and documents whose every page has ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/system/issue/issue_support.h"

namespace issue {
namespace {

// Names the reader fetches without a document naming them.
const char* const kReaderNames[] = {
    "n_panel.btm",  "n_strz_n.btm", "n_strz_l.btm", "n_strz_r.btm", "n_help.btm",  "n_msx.btm",
    "n_menu.btm",   "n_back.btm",   "n_exit.btm",   "n_mvl.btm",    "n_mvlru.btm", "n_cov.btm",
    "n_cov_jq.btm", "n_cov_6.btm",  "font1.jqf",    "font1.jqs",    "font2.jqf",   "font2.jqs",
    "font3.jqf",    "font3.jqs",    "font4.jqf",    "font4.jqs",    "font5.jqf",   "font5.jqs",
    "mainmenu.jqa", "help.jqa",     "music.jqa",    "morvala.jqa",  "music1.xm",   "music2.xm",
    "oskel.txt",
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

bool ReadPicture(const std::string& name, Picture* p) {
    std::vector<uint8_t> b = Entry(name);
    if (b.size() < 4) return false;
    p->width = b[0] | b[1] << 8;
    p->height = b[2] | b[3] << 8;
    if (b.size() != 4 + 2 * static_cast<size_t>(p->width) * p->height) return false;
    p->pixels.resize(static_cast<size_t>(p->width) * p->height);
    for (size_t i = 0; i < p->pixels.size(); ++i) p->pixels[i] = static_cast<uint16_t>(b[4 + 2 * i] | b[5 + 2 * i] << 8);
    return true;
}

size_t Zeros(const Picture& p) { return static_cast<size_t>(std::count(p.pixels.begin(), p.pixels.end(), 0)); }

TEST(SampleArchive, ListsEveryNameTheReaderAsksFor) {
    std::vector<std::string> names = ListedNames();
    ASSERT_FALSE(names.empty()) << "jqtool list printed nothing";
    for (const char* name : kReaderNames)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is missing";
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name is packed twice";
}

TEST(SampleArchive, ScreenPicturesAreOpaqueAndFull) {
    // Opaque sprites show pixel 0 as black; the panel and the intro's backgrounds have none.
    for (const char* name : {"n_panel.btm", "n_mvl.btm", "n_cov.btm"}) {
        Picture p;
        ASSERT_TRUE(ReadPicture(name, &p)) << name;
        EXPECT_EQ(p.width, 640) << name;
        EXPECT_EQ(p.height, 480) << name;
        EXPECT_EQ(Zeros(p), 0u) << name;
    }
}

TEST(SampleArchive, ButtonPicturesLieInsideTheirButtons) {
    struct Case {
        const char* name;
        int x, y;             // sprite position
        int x1, y1, x2, y2;   // the button's row of the panel table, bounds exclusive
    };
    const Case cases[] = {
        {"n_help.btm", 54, 452, 12, 445, 144, 480},  {"n_msx.btm", 545, 438, 531, 425, 602, 461},
        {"n_menu.btm", 347, 459, 231, 457, 475, 480}, {"n_back.btm", 304, 412, 130, 408, 471, 429},
        {"n_exit.btm", 600, 19, 592, 0, 640, 46},
    };
    Picture panel;
    ASSERT_TRUE(ReadPicture("n_panel.btm", &panel));
    for (const Case& c : cases) {
        Picture p;
        ASSERT_TRUE(ReadPicture(c.name, &p)) << c.name;
        EXPECT_GT(p.width * p.height, 0) << c.name;
        EXPECT_GT(c.x, c.x1) << c.name;
        EXPECT_GT(c.y, c.y1) << c.name;
        EXPECT_LE(c.x + p.width, c.x2) << c.name;
        EXPECT_LE(c.y + p.height, c.y2) << c.name;
        EXPECT_EQ(Zeros(p), 0u) << c.name;
        // a highlight differs from the panel beneath it, and differs by being brighter
        long brighter = 0, darker = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                uint16_t a = p.pixels[static_cast<size_t>(y) * p.width + x];
                uint16_t b = panel.pixels[static_cast<size_t>(c.y + y) * 640 + c.x + x];
                int la = (a >> 11) + ((a >> 5) & 63) / 2 + (a & 31), lb = (b >> 11) + ((b >> 5) & 63) / 2 + (b & 31);
                brighter += la > lb;
                darker += la < lb;
            }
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
    const Case cases[] = {
        {"n_strz_n.btm", -1, -1, 24, 24}, {"n_strz_l.btm", -1, -1, 24, 24}, {"n_strz_r.btm", -1, -1, 24, 24},
        {"n_mvlru.btm", 221, 390, 419, 90}, {"n_cov_jq.btm", 10, 9, 630, 471}, {"n_cov_6.btm", 585, 438, 55, 42},
    };
    for (const Case& c : cases) {
        Picture p;
        ASSERT_TRUE(ReadPicture(c.name, &p)) << c.name;
        EXPECT_GE(p.width, 8) << c.name;
        EXPECT_LE(p.width, c.maxWidth) << c.name;
        EXPECT_LE(p.height, c.maxHeight) << c.name;
        size_t zeros = Zeros(p);
        EXPECT_GT(zeros, 0u) << c.name << " has no transparent pixel";
        EXPECT_LT(zeros, p.pixels.size()) << c.name << " is empty";
        if (c.x < 0) {
            EXPECT_NE(p.pixels[0], 0) << c.name << ": the pointer's tip is its top-left pixel";
        }
    }
}

TEST(SampleArchive, ClosingTextEndsWithItsZeroByte) {
    std::vector<uint8_t> text = Entry("oskel.txt");
    ASSERT_GT(text.size(), 1u);
    EXPECT_EQ(text.back(), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), 0), 1) << "a zero byte inside would end the text early";
}

TEST(SampleArchive, EveryPageOfEveryDocumentHasInk) {
    TempDir dir;
    int documents = 0;
    for (const std::string& name : ListedNames()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jqa") != 0) continue;
        ++documents;
        Document doc;
        ASSERT_TRUE(ParseDocument(Entry(name), &doc)) << name;
        EXPECT_FALSE(doc.title.empty()) << name;
        for (const DocPage& page : doc.pages) {
            std::string png = dir.path() + "/page.png";
            RunResult run = RunProgram(JQTOOL_PATH, {"render", ISSUE_ARCHIVE, name, std::to_string(page.number), png});
            ASSERT_EQ(run.status, 0) << name << " page " << page.number << ": " << run.err;
            Image image;
            ASSERT_TRUE(image.Load(png));
            long ink = 0;
            for (size_t i = 3; i < image.rgba.size(); i += 4) ink += image.rgba[i] != 0;
            EXPECT_GT(ink, 2000) << name << " page " << page.number << " is (nearly) empty";
        }
    }
    EXPECT_GE(documents, 7);
}

TEST(SampleArchive, CheckIsClean) {
    RunResult run = RunProgram(JQTOOL_PATH, {"check", ISSUE_ARCHIVE});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
}  // namespace issue
