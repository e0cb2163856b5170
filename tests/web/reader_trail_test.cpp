// SPDX-License-Identifier: GPL-2.0-or-later
// The host's trail of the reader, and its steering, against the reader itself: the whole reader
// runs in-process on a headless machine, and at every poll of its mouse the screen (what the
// last frame presented) must show the page the trail says, read from the fixture's fonts, whose
// cells are one colour per character.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "app/main.h"
#include "app/screen.h"
#include "machine/machine.h"
#include "tests/support/issue_bytes.h"
#include "tests/support/reader_fixture.h"
#include "video_card.h"
#include "web/host/reader_steering.h"
#include "web/host/reader_trail.h"

namespace {

using e2e::LinkRecord;
using e2e::PageSource;

// A link as a document stores it, from its box in screen rows.
LinkRecord To(const char* name, int32_t page, int x1, int y1, int x2, int y2) {
    return LinkRecord{x1, y1 - LINK_ROW_OFFSET, x2, y2 - LINK_ROW_OFFSET, page, name};
}

// Every page has a title letter, a counter and a first letter of its own; the links make
// cycles, a tune and a dead end.
class Fixture : public e2e::Issue {
public:
    Fixture() {
        Put(MAIN_MENU, e2e::DocumentBytes("M", {{"a", {To("second.jqa", 2, 100, 165, 200, 200),
                                                       To(SECOND_MODULE, 0, 300, 165, 350, 200),
                                                       To("third.jqa", 1, 400, 250, 500, 300)}},
                                                {"b", {To("second.jqa", 3, 100, 165, 200, 200)}}}));
        Put("second.jqa", e2e::DocumentBytes("S", {{"x", {To("third.jqa", 1, 400, 250, 500, 300)}},
                                                  {"y", {To(MAIN_MENU, 2, 100, 165, 200, 200)}},
                                                  {"z", {}}}));
        Put("third.jqa", e2e::DocumentBytes("T", {{"t", {To("second.jqa", 1, 100, 165, 200, 200)}}, {"v", {}}}));
    }
};

// The link boxes' middles, the panel's rows and both halves: where the walk clicks.
const std::vector<std::pair<int, int>> kPlaces = {
    {150, 182}, {325, 182}, {450, 275}, {78, 462}, {566, 443}, {353, 460}, {300, 418},
    {47, 12},   {100, 300}, {500, 300}, {250, 120}, {600, 200},
};

// What the screen shows at the title, the counter and the page's first letter.
struct Screen {
    char title = 0;
    std::string counter;
    char first = 0;
    bool operator==(const Screen&) const = default;
};

char GlyphAt(int x, int y) {
    const uint8_t* p = machine::VideoMemory() + y * 1280 + x * 2;
    int colour = p[0] | p[1] << 8, c = (colour - e2e::GlyphColour(0)) / 0x21;
    return colour >= e2e::GlyphColour(0) && c < 256 && e2e::GlyphColour(c) == colour ? char(c) : 0;
}

Screen Shown() {
    Screen s;
    s.title = GlyphAt(35, 34);
    for (int k = 0; k < 5; ++k)
        if (char c = GlyphAt(559 + 10 * k, 34)) s.counter += c;
    s.first = GlyphAt(13, 76);
    return s;
}

// The cursor (6 x 6) would cover one of the pixels Shown() reads.
bool HidesAGlyph(int x, int y) {
    std::vector<std::pair<int, int>> read = {{35, 34}, {13, 76}};
    for (int k = 0; k < 5; ++k) read.push_back({559 + 10 * k, 34});
    for (auto [gx, gy] : read)
        if (gx >= x && gx < x + 6 && gy >= y && gy < y + 6) return true;
    return false;
}

// Runs the reader on the fixture with `script`; `onPoll` sees every mouse poll before the trail
// takes it. Each poll's screen is checked against the trail.
class TrailRun {
public:
    explicit TrailRun(const e2e::Issue& issue) : dir_(issue.dir()), issue_(DriveConfig{dir_, {}}), trail_(&issue_) {}

    void Run(const std::string& script, std::function<void(const TakenInput&)> onPoll = nullptr) {
        onPoll_ = std::move(onPoll);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        MachineConfig config;
        config.display = DisplayKind::Headless;
        config.scriptText = script;
        g_run = this;
        MachineWatchInput(Watch);
        MachinePowerOn(config);
        char name[] = "jqreader", off[] = "nointro";
        char* argv[] = {name, off, nullptr};
        testing::internal::CaptureStdout();
        status_ = ReaderMain(2, argv);
        testing::internal::GetCapturedStdout();
        MachinePowerOff();
        MachineWatchInput(nullptr);
        g_run = nullptr;
        ASSERT_EQ(chdir(cwd), 0);
    }

    ReaderTrail& Trail() { return trail_; }
    const IssueFiles& Issue() const { return issue_; }
    ReaderSteering& Steering() { return steering_; }
    int status_ = -1, polls_ = 0, checked_ = 0, wrong_ = 0;
    std::string firstWrong_;
    std::set<std::string> seen_;

private:
    static void Watch(const TakenInput& input) { g_run->Took(input); }

    void Took(const TakenInput& input) {
        if (input.kind == TakenInput::kMouse) {
            polls_++;
            if (trail_.OnMainScreen()) Check();
            if (onPoll_) onPoll_(input);
        }
        trail_.Take(input);
        steering_.Took(input);
    }

    void Check() {
        const ReaderPlace& place = trail_.Shown();
        const KnownDocument& doc = trail_.Document(place.document);
        ByteView view(doc.bytes.data(), doc.bytes.size());
        int32_t record = -1, text = -1;
        uint8_t first = 0;
        if (FindPageRecord(view, place.page, &record) && view.I32(size_t(record), &text)) view.U8(size_t(text), &first);
        Screen expected{char(doc.bytes[DOC_TITLE_AT]), std::to_string(place.page) + "/" + std::to_string(doc.pages),
                        char(first == 255 ? 0 : first)};
        Screen shown = Shown();
        checked_++;
        seen_.insert(place.document + "/" + std::to_string(place.page));
        if (!(shown == expected) && wrong_++ == 0)
            firstWrong_ = "poll " + std::to_string(polls_) + ": the trail says " + expected.title + " " +
                          expected.counter + " " + expected.first + ", the screen shows " + shown.title + " " +
                          shown.counter + " " + shown.first;
    }

    inline static TrailRun* g_run = nullptr;
    std::string dir_;
    IssueFiles issue_;
    ReaderTrail trail_;
    ReaderSteering steering_;
    std::function<void(const TakenInput&)> onPoll_;
};

// Clicks on links, buttons and both halves, right clicks, the arrows, Backspace and keys that do
// nothing, in every mix and pace: two keys in one frame (one is read a frame), a press and a
// release between two polls (one click).
TEST(ReaderTrail, FollowsTheReaderThroughARandomWalk) {
    Fixture issue;
    std::mt19937 random(25);
    const char* keys[] = {"Up", "Down", "Left", "Right", "Backspace", "Return", "F5", "a"};
    std::string script = "key Return Return\nwait 3\n";
    for (int step = 0; step < 600; ++step) {
        int kind = int(random() % 10);
        if (kind < 5) {
            auto [x, y] = kPlaces[random() % kPlaces.size()];
            if (random() % 3 == 0) x += int(random() % 41) - 20, y += int(random() % 41) - 20;
            if (HidesAGlyph(x, y)) continue;
            script += "mouse " + std::to_string(x) + " " + std::to_string(y) + "\n";
            script += random() % 4 == 0 ? "down left\nup left\n" : "wait 1\nclick left\n";
        } else if (kind == 5) {
            script += "click right\n";
        } else {
            script += std::string("key ") + keys[random() % 8] + (random() % 4 == 0 ? " Down" : "") + "\n";
        }
        script += "wait " + std::to_string(1 + random() % 3) + "\n";
    }
    script += "key Esc Esc\nwait 5\n";
    TrailRun run(issue);
    ASSERT_NO_FATAL_FAILURE(run.Run(script));
    EXPECT_EQ(run.status_, 0);
    EXPECT_EQ(run.wrong_, 0) << run.firstWrong_ << " (of " << run.checked_ << " polls)";
    EXPECT_GT(run.checked_, 1000);
    EXPECT_GE(run.seen_.size(), 9u) << "the walk reached most pages";
}

// A full history forgets its oldest page: 102 pages left, then Back 103 times, the last ones
// finding nothing to go back to.
TEST(ReaderTrail, KeepsTheReadersHundredPages) {
    Fixture issue;
    std::string script = "key Return Return\nwait 3\n";
    for (int k = 0; k < 51; ++k)   // M1 -> S2 and S2 -> M2 leave two pages each; Up is no Open
        script += "mouse 150 182\nwait 1\nclick left\nwait 2\nclick left\nwait 2\nkey Up\nwait 2\n";
    for (int k = 0; k < 103; ++k) script += "key Backspace\nwait 2\n";
    script += "key Esc Esc\nwait 5\n";
    TrailRun run(issue);
    ASSERT_NO_FATAL_FAILURE(run.Run(script));
    EXPECT_EQ(run.wrong_, 0) << run.firstWrong_;
    EXPECT_TRUE(run.Trail().History().empty());
}

// The steering takes the reader where it is asked, with the fewest steps, and by Back when the
// page asked for is the one Back leads to.
TEST(ReaderSteering, TakesTheReaderToAPage) {
    Fixture issue;
    struct Goal {
        ReaderPlace place;
        size_t steps;
    };
    const std::vector<Goal> goals = {
        {{"THIRD.JQA", 2}, 2},   // the link to third.jqa, then Down
        {{"help.jqa", 1}, 1},    // the Help button
        {{"third.jqa", 2}, 1},   // Back
        {{"second.jqa", 3}, 3},  // Back to the contents, Down, the link on page 2
        {{"second.jqa", 3}, 0},  // there already
    };
    size_t next = 0;
    std::vector<std::string> failures;
    TrailRun run(issue);
    auto onPoll = [&](const TakenInput&) {
        if (next >= goals.size() || !run.Trail().OnMainScreen() || run.Steering().Busy()) return;
        if (next > 0 && !SamePlace(run.Trail().Shown(), goals[next - 1].place))
            failures.push_back("did not reach " + goals[next - 1].place.document);
        std::vector<SteerStep> steps;
        if (!FindSteps(run.Trail(), run.Issue(), goals[next].place, &steps)) failures.push_back("no way");
        if (steps.size() != goals[next].steps)
            failures.push_back(goals[next].place.document + ": " + std::to_string(steps.size()) + " steps");
        if (next == 2 && (steps.empty() || steps[0].key != "Backspace")) failures.push_back("Back is not the way");
        run.Steering().Start(steps);
        next++;
    };
    ASSERT_NO_FATAL_FAILURE(run.Run("key Return Return\nwait 200\nkey Esc Esc\nwait 5\n", onPoll));
    EXPECT_EQ(next, goals.size());
    EXPECT_TRUE(SamePlace(run.Trail().Shown(), goals.back().place));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(run.wrong_, 0) << run.firstWrong_;
}

// No way to a document that is not there, a page no link names, or a page whose picture
// the reader could not fetch (opening it would end the reader).
TEST(ReaderSteering, RefusesWhatCannotBeShown) {
    Fixture issue;
    testsupport::PicRec missing{{"gone.btm"}, 0, 40, 0};
    issue.Put("pictured.jqa", testsupport::BuildDocument("P", 1, {{1, testsupport::Text("p"), {missing}, {}}}));
    issue.Put(MAIN_MENU, e2e::DocumentBytes("M", {{"a", {To("pictured.jqa", 1, 100, 165, 200, 200)}}}));
    TrailRun run(issue);
    std::vector<std::string> found;
    auto onPoll = [&](const TakenInput&) {
        if (!found.empty() || !run.Trail().OnMainScreen()) return;
        std::vector<SteerStep> steps;
        for (ReaderPlace goal : {ReaderPlace{"nothing.jqa", 1}, ReaderPlace{"second.jqa", 9},
                                 ReaderPlace{"pictured.jqa", 1}, ReaderPlace{"mainmenu.jqa", 0}})
            if (FindSteps(run.Trail(), run.Issue(), goal, &steps)) found.push_back(goal.document);
        found.push_back("");
    };
    ASSERT_NO_FATAL_FAILURE(run.Run("key Return Return\nwait 5\nkey Esc Esc\nwait 5\n", onPoll));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), "") << "a way was found to " << found.front();
}

// After a touch the pointer rests where it covers nothing, once the program has taken the
// click where the finger was: here a page turned.
TEST(ReaderSteering, ThePointerRestsAfterATouch) {
    Fixture issue;
    TrailRun run(issue);
    std::vector<TakenInput> polls;   // from the first that saw the finger down
    auto onPoll = [&](const TakenInput& input) {
        if (input.buttons & 1 && polls.empty()) run.Steering().RestAfterRelease();
        if (input.buttons & 1 || !polls.empty()) polls.push_back(input);
    };
    ASSERT_NO_FATAL_FAILURE(run.Run("key Return Return\nwait 3\nmouse 500 300\ndown left\nwait 3\nup left\nwait 5\n"
                                    "key Esc Esc\nwait 5\n",
                                    onPoll));
    auto released = std::find_if(polls.begin(), polls.end(), [](const TakenInput& p) { return !(p.buttons & 1); });
    ASSERT_NE(released, polls.end());
    ASSERT_NE(released + 1, polls.end());
    for (auto p = polls.begin(); p <= released; ++p)
        EXPECT_EQ(std::make_pair(p->x, p->y), std::make_pair(500, 300)) << "until the release is taken";
    EXPECT_EQ(std::make_pair(polls.back().x, polls.back().y), std::make_pair(kPointerRestX, kPointerRestY));
    EXPECT_EQ(run.Trail().Shown().page, 2) << "the touch turned the page";
}

}  // namespace
