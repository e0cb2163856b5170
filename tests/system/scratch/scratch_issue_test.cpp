// SPDX-License-Identifier: GPL-2.0-or-later
// An issue made from nothing, as a magazine maker makes one with jqtool: five documents in code
// page 852 with Czech, German and French text, fonts from DejaVu and Liberation, pictures with
// soft edges and shadows, two modules. Then it goes through check, render, the reader (headless)
// and export, and nothing of it may be lost on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/screen.h"
#include "format/font_cells.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_xm.h"
#include "tools/docs/doc_compiler.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const kDocuments[] = {"mainmenu", "help", "music", "morvala", "clanek"};
const char kPage[] = "#1E2A38";   // the page's colour on the panel: fonts and shadows are blended on it
const uint8_t kPageRgb[3] = {0x1E, 0x2A, 0x38};

Bytes ReadBytes(const fs::path& path) {
    std::string text = testsupport::ReadText(path);
    return Bytes(text.begin(), text.end());
}

// A picture drawn by a function of (x, y) giving RGBA.
template <class Paint>
void Draw(const fs::path& path, int w, int h, Paint paint) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) paint(x, y, &rgba[(size_t(y) * w + x) * 4]);
    std::string error;
    if (!WritePngRgba(path.string(), w, h, rgba.data(), &error)) ADD_FAILURE() << error;
}

void Set(uint8_t* p, int r, int g, int b, int a = 255) {
    p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
}

// A rounded box of `ink` with a soft shadow below and to the right, on nothing (alpha 0).
auto SoftBox(int w, int h, int r, int g, int b) {
    return [=](int x, int y, uint8_t* p) {
        bool box = x >= 2 && y >= 2 && x < w - 8 && y < h - 8;
        int sx = x - 6, sy = y - 6;   // the shadow's distance from its box
        bool shadow = sx >= 2 && sy >= 2 && sx < w - 8 && sy < h - 8;
        int edge = std::min({sx - 2, sy - 2, w - 9 - sx, h - 9 - sy});
        if (box)
            Set(p, r + (x * 40) / w, g, b);
        else if (shadow)
            Set(p, 0, 0, 0, std::clamp(60 + edge * 30, 20, 200));   // alpha 20 to 200: a soft edge
        else
            Set(p, 0, 0, 0, 0);
    };
}

struct ToolRun {
    int status;
    std::string out, err;
};

class ScratchIssue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new testsupport::ScratchFolder("jqscratch-");
        Build();
    }
    static void TearDownTestSuite() {
        delete scratch_;
    }

    static fs::path Work() { return scratch_->Path() / "work"; }
    static fs::path Issue() { return scratch_->Path() / "issue"; }

    static ToolRun Tool(const std::vector<std::string>& args, const fs::path& dir) {
        testsupport::RunResult r = testsupport::RunProgram(JQTOOL, args, dir.string(), {}, {});
        return {r.status, r.out, r.err};
    }
    // A step of the build: it must succeed; its messages are kept.
    static void Step(const std::vector<std::string>& args) {
        ToolRun r = Tool(args, Work());
        if (r.status != 0) ADD_FAILURE() << args[0] << " " << args[1] << ": " << r.err;
        buildMessages_ += r.err;
    }

    static void Build() {
        fs::create_directories(Work() / "png");
        fs::create_directories(Issue());
        const fs::path png = Work() / "png";
        // The panel: a frame around the page's colour, the buttons' rows lighter.
        Draw(png / "n_panel.png", SCREEN_WIDTH, SCREEN_HEIGHT, [](int x, int y, uint8_t* p) {
            bool page = y >= PAGE_SCREEN_TOP && y < PAGE_SCREEN_TOP + PAGE_HEIGHT;
            if (page) return Set(p, kPageRgb[0], kPageRgb[1], kPageRgb[2]);
            Set(p, 40 + y / 8, 50 + x / 16, 70);
        });
        const struct {
            const char* name;
            int w, h;
        } buttons[] = {{"n_help", 80, 20}, {"n_msx", 50, 20}, {"n_menu", 100, 18}, {"n_back", 120, 14}, {"n_exit", 30, 20}};
        for (const auto& b : buttons)
            Draw(png / (std::string(b.name) + ".png"), b.w, b.h, [](int x, int y, uint8_t* p) { Set(p, 200, 180 + y, 60 + x); });
        // Pointers: hard edges, the rest fully transparent (the key).
        for (const char* name : {"n_strz_n", "n_strz_l", "n_strz_r"})
            Draw(png / (std::string(name) + ".png"), 12, 16, [](int x, int y, uint8_t* p) {
                if (x <= y / 2 + 1) return Set(p, 250, 250, 250);
                Set(p, 0, 0, 0, 0);
            });
        // The intro: a title and a cover filling the screen; overlays with soft shadows, blended
        // on the colour they will lie on.
        Draw(png / "n_mvl.png", SCREEN_WIDTH, SCREEN_HEIGHT, [](int, int, uint8_t* p) { Set(p, 0x20, 0x30, 0x40); });
        Draw(png / "n_cov.png", SCREEN_WIDTH, SCREEN_HEIGHT, [](int, int y, uint8_t* p) { Set(p, 0x40, 0x20, y / 4); });
        Draw(png / "n_mvlru.png", 200, 40, SoftBox(200, 40, 220, 200, 40));
        Draw(png / "n_cov_jq.png", 100, 40, SoftBox(100, 40, 60, 200, 220));
        Draw(png / "n_cov_6.png", 40, 30, SoftBox(40, 30, 230, 90, 90));
        // On pages: a badge with a soft shadow, keyed; a photograph whose gradient is dithered.
        Draw(png / "a_badge.png", 120, 80, SoftBox(120, 80, 200, 60, 60));
        Draw(png / "a_photo.png", 200, 150, [](int x, int y, uint8_t* p) { Set(p, 40 + x / 2, 60 + y / 2, 120); });

        const fs::path issue = Issue();
        auto btm = [&](const std::string& name, std::vector<std::string> options) {
            std::vector<std::string> args = {"png2btm", (png / (name + ".png")).string(), (issue / (name + ".btm")).string()};
            args.insert(args.end(), options.begin(), options.end());
            Step(args);
        };
        for (const char* name : {"n_panel", "n_help", "n_msx", "n_menu", "n_back", "n_exit", "n_strz_n", "n_strz_l",
                                 "n_strz_r", "n_mvl", "n_cov"})
            btm(name, {});
        btm("n_mvlru", {"--background", "#203040"});
        btm("n_cov_jq", {"--background", "#402010"});   // the cover at rows 9 to 48
        btm("n_cov_6", {"--background", "#40206E"});    // and at rows 438 to 467
        btm("a_badge", {"--background", kPage});
        btm("a_photo", {"--dither"});

        const std::string dejavu = DEJAVU_DIR, liberation = LIBERATION_DIR;
        const std::vector<std::vector<std::string>> fonts = {
            {dejavu + "/DejaVuSans.ttf", "--color", "#E0E6F0"},
            {dejavu + "/DejaVuSans-Bold.ttf", "--gradient", "#FFE6A8", "#E89A3C", "--shadow", "--shadow-color", "#0A0F16"},
            {liberation + "/LiberationSans-Regular.ttf", "--color", "#7CC8FF"},
            {liberation + "/LiberationSerif-Italic.ttf", "--color", "#F4D58D"},
            {liberation + "/LiberationMono-Regular.ttf", "--color", "#9FE0B8"},
        };
        for (size_t f = 0; f < fonts.size(); f++) {
            std::vector<std::string> args = {"font", fonts[f][0], (issue / ("font" + std::to_string(f + 1))).string(),
                                             "--codepage", "852", "--background", kPage};
            args.insert(args.end(), fonts[f].begin() + 1, fonts[f].end());
            Step(args);
        }
        for (const char* doc : kDocuments)
            Step({"doc", std::string(SOURCES) + "/" + doc + ".txt", (issue / (std::string(doc) + ".jqa")).string(),
                  "--fonts", issue.string(), "--pictures", issue.string()});

        TestXm first = ToneThenSilence(49), second = ToneThenSilence(61);
        second.order = {0, 1, 0, 1};
        testsupport::WriteBytes(issue / FIRST_MODULE, WriteXm(first));
        testsupport::WriteBytes(issue / SECOND_MODULE, WriteXm(second));
        // In code page 852, the issue's, which the reader's text screen takes as a Czech PC's did.
        const std::string closing = "Konec. D\xD8kujeme, tsch\x81\xE1!\r\n";
        Bytes oskel(closing.begin(), closing.end());
        oskel.push_back(0);
        testsupport::WriteBytes(issue / CLOSING_TEXT, oskel);
        testsupport::WriteBytes(issue / "codepage.txt", Bytes{'8', '5', '2', '\n'});

        // `jqtool pack jq_ruvo.dat *`, twice: the second glob holds the archive itself.
        for (int pass = 0; pass < 2; pass++) {
            std::vector<std::string> args = {"pack", ARCHIVE_NAME};
            std::vector<std::string> names;
            for (const fs::directory_entry& e : fs::directory_iterator(issue)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            args.insert(args.end(), names.begin(), names.end());
            ToolRun r = Tool(args, issue);
            if (r.status != 0) ADD_FAILURE() << r.err;
            packMessages_ += r.err;
        }
    }

    static testsupport::ScratchFolder* scratch_;
    static std::string buildMessages_, packMessages_;
};
testsupport::ScratchFolder* ScratchIssue::scratch_ = nullptr;
std::string ScratchIssue::buildMessages_, ScratchIssue::packMessages_;

TEST_F(ScratchIssue, BuildsWithoutAWordAndPacksOnlyItsFiles) {
    EXPECT_EQ(buildMessages_, "");   // no glyph cut, no warning of the compiler
    EXPECT_EQ(packMessages_, "jqtool pack: jq_ruvo.dat: not packed: it is the archive being written\n");
    ToolRun list = Tool({"list", ARCHIVE_NAME}, Issue());
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.find("jq_ruvo.dat"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("codepage.txt"), std::string::npos) << list.out;
}

TEST_F(ScratchIssue, CheckFindsNothing) {
    ToolRun check = Tool({"check", ARCHIVE_NAME}, Issue());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "jq_ruvo.dat: clean (5 documents, 6 pages, code page 852)\n");
    EXPECT_EQ(check.err, "");
}

// Every character of every page is drawn with its own cell, and no cell of a letter the text
// uses is blank: render shows each page as the reader will.
TEST_F(ScratchIssue, RenderDrawsEveryLetterOfEveryPage) {
    Bytes glyphs[FONT_COUNT];
    for (int f = 0; f < FONT_COUNT; f++) glyphs[f] = ReadBytes(Issue() / FONT_GLYPH_NAMES[f]);
    int drawn = 0;
    for (const char* doc : kDocuments) {
        DocCompileOptions options;
        options.fontsDir = options.picturesDir = Issue().string();
        DocCompileResult result;
        ASSERT_TRUE(CompileDocumentFile(std::string(SOURCES) + "/" + doc + ".txt", options, &result));
        EXPECT_EQ(result.document, ReadBytes(Issue() / (std::string(doc) + ".jqa"))) << doc;
        for (int page = 1; page <= result.pages; page++) {
            SCOPED_TRACE(std::string(doc) + " page " + std::to_string(page));
            const std::string png = (scratch_->Path() / (std::string(doc) + std::to_string(page) + ".png")).string();
            ToolRun render = Tool({"render", ARCHIVE_NAME, std::string(doc) + ".jqa", std::to_string(page), png}, Issue());
            ASSERT_EQ(render.status, 0) << render.err;
            EXPECT_EQ(render.err, "");
            int w = 0, h = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(testsupport::ReadPng(png, 4, &w, &h, &rgba));
            for (size_t k = 0; k < result.chars.size(); k++) {
                const PlacedChar& c = result.chars[k];
                if (c.page != page || c.code == ' ') continue;
                const uint8_t* cell = &glyphs[c.font - 1][size_t(FontCell(c.code)) * GLYPH_BYTES];
                bool ink = false;
                // The columns the next character leaves: its advance, or the whole cell at a line's end.
                bool last = k + 1 == result.chars.size() || result.chars[k + 1].y != c.y || result.chars[k + 1].page != page;
                int columns = last ? GLYPH_WIDTH : std::min(GLYPH_WIDTH, result.chars[k + 1].x - c.x);
                for (int r = 0; r < GLYPH_HEIGHT; r++)
                    for (int x = 0; x < columns; x++) {
                        uint16_t v = uint16_t(cell[(r * GLYPH_WIDTH + x) * 2] | cell[(r * GLYPH_WIDTH + x) * 2 + 1] << 8);
                        ink |= v != 0;
                        const uint8_t* px = &rgba[(size_t(c.y + r) * w + c.x + x) * 4];
                        uint8_t want[3];
                        WidenRgb565(v, want);
                        ASSERT_EQ(px[3], v ? 255 : 0) << "code " << int(c.code) << " at " << c.x + x << "," << c.y + r;
                        if (v) {
                            ASSERT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2]);
                        }
                    }
                EXPECT_TRUE(ink) << "the cell of code " << int(c.code) << " in font " << c.font << " is blank";
                drawn++;
            }
        }
    }
    EXPECT_GT(drawn, 1000);
}

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Load(const fs::path& path) { return testsupport::ReadPng(path.string(), 3, &w, &h, &rgb); }
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

// A picture's pixel, widened.
uint32_t PicturePixel(const Bytes& btm, int x, int y) {
    int w = btm[0] | btm[1] << 8;
    size_t at = 4 + 2 * (size_t(y) * w + x);
    uint8_t rgb[3];
    WidenRgb565(uint16_t(btm[at] | btm[at + 1] << 8), rgb);
    return uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
}

// The reader itself, headless: the intro with its soft overlays, the main menu and every
// document it links to look as render draws them over the panel, and the closing text comes out.
TEST_F(ScratchIssue, TheReaderShowsWhatRenderDraws) {
    // The menu's document links, as the compiler placed them: a point inside each.
    DocCompileOptions options;
    options.fontsDir = options.picturesDir = Issue().string();
    DocCompileResult menu;
    ASSERT_TRUE(CompileDocumentFile(std::string(SOURCES) + "/mainmenu.txt", options, &menu));
    struct Target {
        std::string doc;
        int page, x, y;
    };
    std::vector<Target> targets;
    const std::vector<std::pair<std::string, int>> named = {
        {"clanek.jqa", 1}, {"help.jqa", 1}, {"music.jqa", 1}, {"clanek.jqa", 2}};
    for (size_t link = 0; link < named.size(); link++)
        for (const PlacedChar& c : menu.chars)
            if (c.link == int32_t(link) && c.page == 1) {
                targets.push_back({named[link].first, named[link].second, c.x + 2, c.y + PAGE_SCREEN_TOP + 6});
                break;
            }
    ASSERT_EQ(targets.size(), named.size());

    std::string script = "key Return Return\nsleep 6500\nshot intro.png\nsleep 4000\nmouse 630 470\nwait 2\nshot main.png\n";
    for (size_t k = 0; k < targets.size(); k++) {
        script += "mouse " + std::to_string(targets[k].x) + " " + std::to_string(targets[k].y) + "\nclick left\nwait 2\n";
        script += "mouse 630 470\nwait 2\nshot link" + std::to_string(k) + ".png\nclick right\nwait 2\n";
    }
    script += "key Esc\nwait 1\nkey Esc\nwait 5\nlastscreen closing.txt\n";
    testsupport::WriteBytes(Issue() / "walk.txt", Bytes(script.begin(), script.end()));
    testsupport::RunResult run = testsupport::RunProgram(
        JQREADER, {}, Issue().string(), {}, {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", "walk.txt"}});
    ASSERT_EQ(run.status, 0) << run.err;
    // The closing text in 852 on the text screen, and in UTF-8 on the console.
    const std::string goodbye = "Konec. D\xC4\x9Bkujeme, tsch\xC3\xBC\xC3\x9F!";
    EXPECT_NE(run.out.find(goodbye), std::string::npos) << run.out;
    EXPECT_NE(testsupport::ReadText(Issue() / "closing.txt").find(goodbye + "\n"), std::string::npos)
        << testsupport::ReadText(Issue() / "closing.txt");

    // The intro's cover overlays, soft shadows blended on the cover as made.
    Shot intro;
    ASSERT_TRUE(intro.Load(Issue() / "intro.png"));
    const Bytes jq = ReadBytes(Issue() / "n_cov_jq.btm");
    int overlay = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 100; x++) {
            uint32_t want = PicturePixel(jq, x, y);
            size_t at = 4 + 2 * (size_t(y) * 100 + x);
            if ((jq[at] | jq[at + 1]) == 0) continue;   // the key: the cover shows
            const uint8_t* p = intro.At(INTRO_COVER_JQ_PLACE.x + x, INTRO_COVER_JQ_PLACE.y + y);
            ASSERT_EQ(uint32_t(p[0]) << 16 | p[1] << 8 | p[2], want) << x << "," << y;
            overlay++;
        }
    EXPECT_GT(overlay, 2000);

    // Each page: where render's page is opaque the screen shows it, elsewhere the panel.
    const Bytes panel = ReadBytes(Issue() / PANEL_PICTURE);
    std::vector<std::pair<std::string, Target>> shots = {{"main.png", {MAIN_MENU, 1, 0, 0}}};
    for (size_t k = 0; k < targets.size(); k++) shots.push_back({"link" + std::to_string(k) + ".png", targets[k]});
    for (const auto& [file, where] : shots) {
        SCOPED_TRACE(file + ": " + where.doc + " page " + std::to_string(where.page));
        const std::string png = (scratch_->Path() / "expected.png").string();
        ToolRun render = Tool({"render", ARCHIVE_NAME, where.doc, std::to_string(where.page), png}, Issue());
        ASSERT_EQ(render.status, 0) << render.err;
        int w = 0, h = 0;
        std::vector<uint8_t> page;
        ASSERT_TRUE(testsupport::ReadPng(png, 4, &w, &h, &page));
        Shot shot;
        ASSERT_TRUE(shot.Load(Issue() / file));
        int differ = 0;
        for (int y = 0; y < PAGE_HEIGHT; y++)
            for (int x = 0; x < PAGE_WIDTH; x++) {
                const uint8_t* e = &page[(size_t(y) * w + x) * 4];
                uint32_t want = e[3] ? uint32_t(e[0]) << 16 | e[1] << 8 | e[2] : PicturePixel(panel, x, y + PAGE_SCREEN_TOP);
                const uint8_t* p = shot.At(x, y + PAGE_SCREEN_TOP);
                differ += (uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) != want;
            }
        EXPECT_EQ(differ, 0);
    }
}

// The site holds every page with its text in UTF-8 as written, and both tunes, with no note.
TEST_F(ScratchIssue, ExportLosesNothing) {
    const fs::path site = scratch_->Path() / "site";
    ToolRun run = Tool({"export", ARCHIVE_NAME, site.string()}, Issue());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("export: 5 documents, 6 pages, 2 modules (6 s of audio), 0 notes"), std::string::npos) << run.out;
    const struct {
        const char* file;
        const char* text;
    } texts[] = {
        {"clanek-1.html", "Příliš žluťoučký kůň úpěl ďábelské ódy"},
        {"clanek-1.html", "Á, Č, Ď, É, Ě, Í, Ň, Ó, Ř, Š, Ť, Ú, Ů, Ý, Ž"},
        {"clanek-2.html", "Pokračování"},
        {"help-1.html", "Größe und Übermut"},
        {"help-1.html", "Straße, Äpfel, Öfen, Übung"},
        {"music-1.html", "le garçon déçu ôte son béret devant le château ; Zoë"},
        {"morvala-1.html", "Ďábelské ódy, ťuk ťuk"},
        {"mainmenu-1.html", "Časopis z ničeho"},
        {"index.html", "Obsah / Inhalt / Sommaire"},
    };
    for (const auto& t : texts)
        EXPECT_NE(testsupport::ReadText(site / t.file).find(t.text), std::string::npos) << t.file << ": " << t.text;
    for (const char* ogg : {"audio/music1_xm.ogg", "audio/music2_xm.ogg"}) EXPECT_TRUE(fs::exists(site / ogg)) << ogg;
}

}  // namespace
