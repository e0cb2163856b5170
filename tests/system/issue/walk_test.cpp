// SPDX-License-Identifier: GPL-2.0-or-later
// Headless runs of the reader over the sample issue. The walk: every link of every page, page turns
// both ways, every panel button, the keys, and the confirmed exit with the closing text. Each
// screenshot is compared with the page as `jqtool render` draws it, laid over the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/screen.h"
#include "tests/system/issue/issue_support.h"

#ifdef JQREADER_PATH

namespace issue {
namespace {

// Drives the reader with a written script and predicts what each screenshot must show. Walk
// appends commands to the script and moves its own model in step: the current document and page, a
// history stack and the last pointer position. The first test runs the finished script once,
// renders the pages the model recorded and compares them with the screenshots pixel by pixel; the
// second builds the intro's pictures from archive layers. A command added without its model step
// would put later expectations out of step with the reader.
struct Where {
    std::string doc;
    int page = 1;
    bool operator<(const Where& o) const { return doc != o.doc ? doc < o.doc : page < o.page; }
    bool operator==(const Where& o) const { return doc == o.doc && page == o.page; }
};

// Shot fills one of these for each screenshot, and the test reads them back after the run. The
// pointer position is the one the script asked for; InCursor applies the reader's limits to it.
struct Expect {
    std::string shot;
    Where where;
    int cursorX, cursorY;   // the pointer's top-left pixel, left out of the comparison
    std::string lit;        // a button picture that must show at its place, or empty
    int litX = 0, litY = 0;
    std::string what;       // for messages
};

// The sprite position says where the highlighted picture is compared, while the click point only
// goes into the script.
struct Button {
    const char* picture;
    int x, y;       // sprite position
    int cx, cy;     // a point inside the button's row
};
const Button kHelp{HELP_PICTURE, HELP_PLACE.x, HELP_PLACE.y, 90, 462},
    kMusic{MUSIC_PICTURE, MUSIC_PLACE.x, MUSIC_PLACE.y, 570, 447},
    kMenu{MENU_PICTURE, MENU_PLACE.x, MENU_PLACE.y, 400, 468},
    kBack{BACK_PICTURE, BACK_PLACE.x, BACK_PLACE.y, 380, 418},
    kExit{EXIT_PICTURE, EXIT_PLACE.x, EXIT_PLACE.y, 616, 30};

// Writes the script and, beside it, what every screenshot must show, following the reader's
// rules for links, page turns and the history.
class Walk {
public:
    explicit Walk(const std::string& dir) : dir_(dir) {}

    std::string script;
    std::vector<Expect> expects;
    std::set<Where> pages;     // every page shown
    int links = 0;             // links clicked

    // Parses a document on first use and keeps it. Visit holds a pointer into the result while its
    // recursion loads further documents, which works because a std::map does not move its elements
    // on insertion. A document that fails to parse is kept too, so it is reported once.
    const Document& Doc(const std::string& name) {
        auto it = docs_.find(name);
        if (it == docs_.end()) {
            Document d;
            if (!ParseDocument(Entry(name), &d)) ADD_FAILURE() << name << " does not parse";
            it = docs_.emplace(name, d).first;
        }
        return it->second;
    }

    // Must come before Visit, which starts from the page set here. The pointer position is
    // recorded as well, because shots taken after a key press reuse it.
    void Start() {
        script += "key Return Return\nsleep 1500\nwait 2\nmouse 600 370\nwait 2\n";
        cur_ = {MAIN_MENU, 1};
        lastX_ = 600;
        lastY_ = 370;
        Shot(600, 370, "start");
    }

    // Every link of this page, then the pages after it.
    void Visit() {
        // A copy is needed, since cur_ moves on with each click and with the recursion.
        Where here = cur_;
        pages.insert(here);
        // Marked before its links are followed, so documents that link to each other in a circle
        // do not recurse forever.
        visited_.insert(here);
        const DocPage* page = Doc(here.doc).Page(here.page);
        if (!page) {
            ADD_FAILURE() << here.doc << " has no page " << here.page;
            return;
        }
        for (const DocLink& link : page->links) {
            // The coordinates below belong to this page, so the model must have returned to it
            // before the next click.
            ASSERT_TRUE(cur_ == here);
            int x = (link.x1 + link.x2) / 2, y = (link.y1 + link.y2) / 2;
            Click(x, y, "left");
            ++links;
            std::string what = "link to " + link.name + " on " + Name(here);
            if (link.page == 0) {
                Shot(x, y, what);   // music: the page stays
                continue;
            }
            // Only the jump is put on the history, not the page turns that follow. From menu page
            // 1 to a new three-page document, the nested Visit may end on page 3, yet one step
            // back leads straight to menu page 1.
            history_.push_back(cur_);
            cur_ = {link.name, link.page};
            Shot(x, y, what);
            if (!visited_.count(cur_)) Visit();
            BackOneOfThreeWays();
            // Going back may have clicked the Back button, so the link's own x and y may no longer
            // be the pointer position.
            Shot(lastX_, lastY_, "back to " + Name(here));
        }
        // Page numbers are taken to run from 1 to this count.
        int count = static_cast<int>(Doc(here.doc).pages.size());
        if (here.page < count) {
            NextPage();
            if (!visited_.count(cur_)) Visit();
        } else if (count > 1) {
            // on the last page: on stays, back turns back, on again returns
            NextPage();
            PreviousPage();
            NextPage();
        }
    }

    // Reaches the documents that the menu's links may not lead to. The three button presses leave
    // their history entries in place; only the jump to the hidden corner is taken back.
    void PanelButtons() {
        PressButton(kMenu, MAIN_MENU);
        PressButton(kHelp, HELP_DOCUMENT);
        PressButton(kMusic, MUSIC_DOCUMENT);
        // the hidden corner
        Click(40, 12, "left");
        history_.push_back(cur_);
        cur_ = {CORNER_DOCUMENT, 1};
        Shot(40, 12, "hidden corner");
        if (!visited_.count(cur_)) Visit();
        // Back with the button, whose highlight shows while the pointer is on it
        Click(kBack.cx, kBack.cy, "left");
        // The model's half of the click above. It returns to the page shown before the corner was
        // clicked, wherever the visit in between ended.
        Back();
        Shot(kBack.cx, kBack.cy, "Back button", kBack);
        // The model does not move for these keys, so each shot must still show the same page.
        for (const char* key : {"F2", "F5", "F1"}) {
            script += std::string("key ") + key + "\nwait 2\n";
            Shot(lastX_, lastY_, std::string("key ") + key);
        }
    }

    // Comes last, as the script ends here. After the click the pointer moves away, and the shot
    // expects the same page with the Exit picture still lit.
    void Exit() {
        Click(kExit.cx, kExit.cy, "left");
        script += "mouse 620 300\nwait 2\n";
        lastX_ = 620;
        lastY_ = 300;
        Shot(620, 300, "Exit lit", kExit);
        script += "key Esc\nwait 5\n";
    }

private:
    // Adds the script command and its expectation together. The file number is the count of
    // expectations so far, so the first is shot0.png and no two share a file. Without a button
    // argument the lit picture is empty and its check is skipped.
    void Shot(int cx, int cy, const std::string& what, const Button& lit = {"", 0, 0, 0, 0}) {
        Expect e;
        e.shot = dir_ + "/shot" + std::to_string(expects.size()) + ".png";
        e.where = cur_;
        e.cursorX = cx;
        e.cursorY = cy;
        e.lit = lit.picture;
        e.litX = lit.x;
        e.litY = lit.y;
        e.what = what;
        script += "shot " + e.shot + "\n";
        expects.push_back(e);
        // Shown pages are recorded here too, which guarantees that each expectation has a render
        // to be compared with.
        pages.insert(cur_);
    }

    void Click(int x, int y, const char* button) {
        script += "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + button + "\nwait 2\n";
        lastX_ = x;
        lastY_ = y;
    }

    // Moves the model only; the caller writes the command. With an empty history the page stays.
    void Back() {
        if (history_.empty()) return;
        cur_ = history_.back();
        history_.pop_back();
    }

    void BackOneOfThreeWays() {
        // Successive calls use the right button, Backspace, the Back button, then the right button
        // again. The first two leave the pointer where it is.
        switch (backs_++ % 3) {
            case 0:
                script += "click right\nwait 2\n";
                break;
            case 1:
                script += "key Backspace\nwait 2\n";
                break;
            default:
                Click(kBack.cx, kBack.cy, "left");
                break;
        }
        Back();
    }

    // A point of empty space in the given half of the page.
    bool EmptySpot(bool right, int* x, int* y) {
        // The scan starts low at the outer edge and works inward, then up. On the right it tries x
        // = 600, 587 and so on to 340, on the left 40, 53 and so on to 300. When nothing is free,
        // x and y stay unset and Turn uses a key.
        const DocPage* page = Doc(cur_.doc).Page(cur_.page);
        for (int py = 375; py > 70; py -= 7)
            for (int px = right ? 600 : 40; right ? px > 330 : px < 310; px += right ? -13 : 13) {
                bool free = true;
                // Two pixels around each link count as taken, so the click does not land on its
                // border.
                for (const DocLink& l : page->links)
                    if (px >= l.x1 - 2 && px <= l.x2 + 2 && py >= l.y1 - 2 && py <= l.y2 + 2) free = false;
                if (free) {
                    *x = px;
                    *y = py;
                    return true;
                }
            }
        return false;
    }

    void Turn(bool next) {
        int count = static_cast<int>(Doc(cur_.doc).pages.size());
        int x = 0, y = 0;
        // Even turns click and odd ones press a key; an even turn without an empty spot also falls
        // back on a key. The counter goes up even then, because it stands first in the condition.
        if (turns_++ % 2 == 0 && EmptySpot(next, &x, &y)) {
            Click(x, y, "left");
        } else {
            static const char* keys[2][2] = {{"Left", "Up"}, {"Right", "Down"}};
            // The counter is already raised here: the second turn sees 2 and takes Down or Up, the
            // fourth sees 4 and takes Right or Left. The direction picks the row, with false as 0.
            script += std::string("key ") + keys[next][(turns_ / 2) % 2] + "\nwait 2\n";
        }
        // At either end the page stays as it is. Turns leave the history alone, so a step back
        // skips them.
        if (next && cur_.page < count) ++cur_.page;
        if (!next && cur_.page > 1) --cur_.page;
        Shot(lastX_, lastY_, std::string(next ? "next" : "previous") + " page to " + Name(cur_));
    }
    void NextPage() { Turn(true); }
    void PreviousPage() { Turn(false); }

    void PressButton(const Button& b, const char* doc) {
        Click(b.cx, b.cy, "left");
        history_.push_back(cur_);
        cur_ = {doc, 1};
        // Taken before the visit, while the pointer is still on the button and its picture is lit.
        Shot(b.cx, b.cy, std::string(b.picture) + " button", b);
        if (!visited_.count(cur_)) Visit();
    }

    static std::string Name(const Where& w) { return w.doc + " page " + std::to_string(w.page); }

    std::string dir_;
    std::map<std::string, Document> docs_;
    std::set<Where> visited_;
    std::vector<Where> history_;
    Where cur_;
    int lastX_ = 0, lastY_ = 0, backs_ = 0, turns_ = 0;
};

// Widens a 5-6-5 pixel to eight bits a channel by repeating the top bits at the bottom, so 0 stays
// 0 and full strength becomes 255. For example, 0x8410 splits into 16, 32 and 16 and gives
// 0x848284.
uint32_t Widen(uint16_t c) {
    uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    return ((r5 << 3 | r5 >> 2) << 16) | ((g6 << 2 | g6 >> 4) << 8) | (b5 << 3 | b5 >> 2);
}

// A picture of the archive as 0xRRGGBB values.
std::vector<uint32_t> PictureRgb(const std::string& name, int* width, int* height) {
    // An entry holds width and height as two little-endian bytes each, then two bytes for each
    // pixel. Under four bytes the result is empty and the sizes are left untouched, so callers set
    // them to 0 first.
    std::vector<uint8_t> b = Entry(name);
    std::vector<uint32_t> out;
    if (b.size() < 4) return out;
    *width = b[0] | b[1] << 8;
    *height = b[2] | b[3] << 8;
    // The number of pixels follows from the entry's length, not from its header, which is why
    // callers check it before indexing.
    for (size_t i = 4; i + 1 < b.size(); i += 2) out.push_back(Widen(static_cast<uint16_t>(b[i] | b[i + 1] << 8)));
    return out;
}

uint32_t Rgb(const Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The pointer's picture is at most 24 pixels square, at the pointer position, which the
// reader's mouse range keeps within 0..618 and 0..463.
bool InCursor(const Expect& e, int x, int y) {
    // A click at (400, 468) puts the square at (400, 463), covering rows 463 to 486.
    int cx = std::min(e.cursorX, 618), cy = std::min(e.cursorY, 463);
    return x >= cx && x < cx + 24 && y >= cy && y < cy + 24;
}

// The whole script and all expectations exist before the reader starts; nothing it does can change
// the path.
TEST(SampleIssueWalk, EveryLinkEveryPageAndEveryButton) {
    testsupport::ScratchFolder dir{"issue-test-"};
    Walk walk(dir.Str());
    walk.Start();
    walk.Visit();
    walk.PanelButtons();
    walk.Exit();
    // After a failed walk the expectations cannot be relied on, so the reader is not run.
    if (HasFailure()) return;
    {
        // The block closes the stream, so the script is completely written before the reader opens
        // it.
        std::ofstream f(dir.Str() + "/walk.script");
        f << walk.script;
    }
    std::filesystem::copy_file(ISSUE_ARCHIVE, dir.Str() + "/jq_ruvo.dat");
    RunResult run = RunProgram(JQREADER_PATH, {"nointro"}, dir.Str(),
                         {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", dir.Str() + "/walk.script"}});
    ASSERT_EQ(run.status, 0) << run.err;

    // the closing text, back in UTF-8 on the console
    std::ifstream closing(CLOSING_SOURCE);
    // Lines are looked for one by one, so neither their order nor the text between them is
    // checked.
    for (std::string line; std::getline(closing, line);)
        EXPECT_NE(run.out.find(line), std::string::npos) << "closing text line missing: " << line;

    int panelWidth = 0, panelHeight = 0;
    std::vector<uint32_t> panel = PictureRgb(PANEL_PICTURE, &panelWidth, &panelHeight);
    // The page comparison indexes the panel by screen position and relies on this size.
    ASSERT_EQ(panel.size(), size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    // Each page is rendered once, however many screenshots show it.
    std::map<Where, Image> renders;
    for (const Where& w : walk.pages) {
        std::string png = dir.Str() + "/" + w.doc + "-" + std::to_string(w.page) + ".png";
        RunResult r = RunProgram(JQTOOL_PATH, {"render", ISSUE_ARCHIVE, w.doc, std::to_string(w.page), png});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(renders[w].Load(png)) << png;
    }

    for (const Expect& e : walk.expects) {
        Image shot;
        ASSERT_TRUE(shot.Load(e.shot)) << e.what << ": no screenshot " << e.shot;
        ASSERT_EQ(shot.width, SCREEN_WIDTH);
        const Image& page = renders[e.where];
        long wrong = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < PAGE_HEIGHT; ++y)
            for (int x = 0; x < PAGE_WIDTH; ++x) {
                const int sx = PAGE_PLACE.x + x, sy = PAGE_PLACE.y + y;
                if (InCursor(e, sx, sy)) continue;
                const uint8_t* p = page.At(x, y);
                // Where the page is fully transparent, the panel beneath must show. The page is
                // indexed by its own coordinates, the panel by those of the screen.
                uint32_t want = p[3] ? (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) : panel[sy * SCREEN_WIDTH + sx];
                // The counter rises only on a mismatch, so the position kept is the first one
                // while the count covers them all.
                if (Rgb(shot, sx, sy) != want && wrong++ == 0) {
                    firstX = sx;
                    firstY = sy;
                }
            }
        EXPECT_EQ(wrong, 0) << e.what << ": the screen does not show " << e.where.doc << " page " << e.where.page
                            << ", first at (" << firstX << ", " << firstY << ")";
        if (!e.lit.empty()) {
            int w = 0, h = 0;
            std::vector<uint32_t> lit = PictureRgb(e.lit, &w, &h);
            long off = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!InCursor(e, e.litX + x, e.litY + y))
                        off += Rgb(shot, e.litX + x, e.litY + y) != lit[static_cast<size_t>(y) * w + x];
            EXPECT_EQ(off, 0) << e.what << ": " << e.lit << " is not shown";
        }
    }

    // every page of every document that the walk reached was shown
    std::set<std::string> docs;
    for (const Where& w : walk.pages) docs.insert(w.doc);
    for (const std::string& d : docs) {
        Document doc;
        ASSERT_TRUE(ParseDocument(Entry(d), &doc));
        for (const DocPage& p : doc.pages) EXPECT_TRUE(walk.pages.count({d, p.number})) << d << " page " << p.number;
    }
    EXPECT_GE(docs.size(), 7u);
    // A page is visited once and each visit clicks its links once, so both sums agree. A page
    // shown but not visited would make the walk's count too low.
    size_t links = 0;
    for (const std::string& d : docs) {
        Document doc;
        ParseDocument(Entry(d), &doc);
        for (const DocPage& p : doc.pages) links += p.links.size();
    }
    EXPECT_EQ(static_cast<size_t>(walk.links), links) << "every link of every page is clicked once";
}

// The intro over the sample issue: the title alone, the title with its line, then the cover with
// both overlays, each keyed so that their 0 pixels leave the picture beneath.
TEST(SampleIssueWalk, IntroShowsTitleLineAndCover) {
    // The sleeps add up to shots at about 1.0, 2.7 and 6.7 seconds, each well inside the time its
    // picture is up, which leaves room for a slow start.
    testsupport::ScratchFolder dir{"issue-test-"};
    std::filesystem::copy_file(ISSUE_ARCHIVE, dir.Str() + "/jq_ruvo.dat");
    // The intro starts as the setup screen is passed; its title shows from 0.05 s to 2.05 s,
    // with its line from 2.2 s to 3.2 s, and the cover with both overlays from 5.2 s to 8.2 s.
    std::string script = "mouse 630 470\nkey Return Return\nsleep 1000\nshot " + dir.Str() +
                         "/title.png\nsleep 1700\nshot " + dir.Str() + "/line.png\nsleep 4000\nshot " + dir.Str() +
                         "/cover.png\nsleep 3000\nwait 2\nkey Esc\nwait 1\nkey Esc\nwait 5\n";
    {
        std::ofstream f(dir.Str() + "/intro.script");
        f << script;
    }
    // The walk passes "nointro"; here the argument is left out so that the intro plays.
    RunResult run = RunProgram(JQREADER_PATH, {}, dir.Str(),
                               {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", dir.Str() + "/intro.script"}});
    ASSERT_EQ(run.status, 0) << run.err;

    struct Layer {
        const char* picture;
        ScreenPlace at;
    };
    struct Case {
        const char* shot;
        std::vector<Layer> layers;   // the first is opaque, the others keyed
    };
    const Case cases[] = {
        {"title.png", {{INTRO_TITLE_PICTURE, {0, 0}}}},
        {"line.png", {{INTRO_TITLE_PICTURE, {0, 0}}, {INTRO_TITLE_OVERLAY_PICTURE, INTRO_TITLE_OVERLAY_PLACE}}},
        {"cover.png",
         {{INTRO_COVER_PICTURE, {0, 0}}, {INTRO_COVER_JQ_PICTURE, INTRO_COVER_JQ_PLACE},
          {INTRO_COVER_6_PICTURE, INTRO_COVER_6_PLACE}}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> want(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
        // Marks the pixels that some layer has painted; the others are not compared.
        std::vector<bool> set(SCREEN_WIDTH * SCREEN_HEIGHT, false);
        // Layers are painted in order, so a later one replaces what lies beneath it.
        for (size_t k = 0; k < c.layers.size(); ++k) {
            int w = 0, h = 0;
            std::vector<uint8_t> b = Entry(c.layers[k].picture);
            std::vector<uint32_t> rgb = PictureRgb(c.layers[k].picture, &w, &h);
            // This also makes sure that the raw bytes read below exist for each pixel.
            ASSERT_EQ(rgb.size(), static_cast<size_t>(w) * h) << c.layers[k].picture;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Skips the four header bytes, then two for each pixel: x = 3 in the first row
                    // is at byte 10. The key is tested on the raw value, before widening.
                    size_t i = 4 + 2 * (static_cast<size_t>(y) * w + x);
                    bool zero = b[i] == 0 && b[i + 1] == 0;
                    // In the first layer a 0 pixel is painted as black and compared like the rest.
                    if (k > 0 && zero) continue;
                    size_t at = static_cast<size_t>(c.layers[k].at.y + y) * SCREEN_WIDTH + c.layers[k].at.x + x;
                    want[at] = rgb[static_cast<size_t>(y) * w + x];
                    set[at] = true;
                }
        }
        Image shot;
        ASSERT_TRUE(shot.Load(dir.Str() + "/" + c.shot)) << c.shot;
        long wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (set[static_cast<size_t>(y) * SCREEN_WIDTH + x])
                    wrong += Rgb(shot, x, y) != want[static_cast<size_t>(y) * SCREEN_WIDTH + x];
        EXPECT_EQ(wrong, 0) << c.shot;
    }
}

}  // namespace
}  // namespace issue

#endif
