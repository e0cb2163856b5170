// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/host/reader_steering.h"

#include <algorithm>
#include <deque>
#include <map>

#include "app/panel.h"
#include "app/screen.h"
#include "format/document.h"

namespace {

// The mouse driver's range: the pointer reaches no further.
constexpr int kPointerMostX = 618, kPointerMostY = 463;
// Points tried in a box before it counts as out of reach.
constexpr int kTriesAcross = 64;

// One string per place, in which names differing in the case of A to Z are the same: "Intro" at
// page 3 gives "intro/3". The slash keeps it from being empty, so FindSteps can use "" to mark the
// start.
std::string Key(const ReaderPlace& p) {
    std::string s = p.document;
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s + "/" + std::to_string(p.page);
}

// The box's middle, else the first point of a grid over it.
bool PointIn(const Link* links, int code, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int* x, int* y) {
    // Points strictly inside the box, cut to the pointer's range: x1 = 10 and x2 = 20 give 11 to
    // 19. The clamps reach one beyond the range on purpose: a box wholly to the right gives left =
    // 619 and right = 618, one wholly to the left gives left = 0 and right = -1, and both are
    // refused below.
    int left = int(std::clamp<int64_t>(x1 + 1, 0, kPointerMostX + 1)), right = int(std::clamp<int64_t>(x2 - 1, -1, kPointerMostX));
    int top = int(std::clamp<int64_t>(y1 + 1, 0, kPointerMostY + 1)), bottom = int(std::clamp<int64_t>(y2 - 1, -1, kPointerMostY));
    if (left > right || top > bottom) return false;
    // Being inside the box is not enough, as another link or a panel row may answer there. x and y
    // are written only on a hit.
    auto hits = [&](int px, int py) {
        if (PanelHitTest(links, px, py) != code) return false;
        *x = px, *y = py;
        return true;
    };
    if (hits((left + right) / 2, (top + bottom) / 2)) return true;
    // The step is at least 1, so the loops end for a tiny box. From 11 to 211 it is 200 / 64 = 3.
    int stepX = std::max(1, (right - left) / kTriesAcross), stepY = std::max(1, (bottom - top) / kTriesAcross);
    for (int py = top; py <= bottom; py += stepY)
        for (int px = left; px <= right; px += stepX)
            if (hits(px, py)) return true;
    return false;
}

// The reader can show the page: its document and every picture it draws can be fetched.
bool Openable(const ReaderTrail& trail, const IssueFiles& issue, const ReaderPlace& place) {
    const KnownDocument& doc = trail.Document(place.document);
    // Page 0 is a tune, so it can't be a place to go.
    if (!doc.found || place.page < 1) return false;
    ByteView view(doc.bytes.data(), doc.bytes.size());
    int32_t record = -1;
    if (!FindPageRecord(view, place.page, &record)) return true;   // an empty page
    PageRecords records;
    ReadPageRecords(view, record, &records);
    return std::all_of(records.pictures.begin(), records.pictures.end(),
                       [&](const PictureRecord& p) { return issue.Has(p.name.name); });
}

}  // namespace

// Codes from 0 are entries of the link table, and codes from HIT_HELP to HIT_CORNER are rows of
// PANEL_ROWS counted from 0. An unused link's all-zero box holds no inner point, so it gives
// false.
bool PointFor(const Link* links, int code, int* x, int* y) {
    if (code >= 0 && code < DOC_LINKS) {
        const Link& l = links[code];
        return PointIn(links, code, l.x1, l.y1, l.x2, l.y2, x, y);
    }
    if (code < HIT_HELP || code > HIT_CORNER) return false;
    const PanelRow& r = PANEL_ROWS[code - HIT_HELP];
    return PointIn(links, code, r.x1, r.y1, r.x2, r.y2, x, y);
}

bool FindSteps(const ReaderTrail& trail, const IssueFiles& issue, const ReaderPlace& goal,
               std::vector<SteerStep>* steps) {
    steps->clear();
    if (!trail.OnMainScreen()) return false;
    const ReaderPlace start = trail.Shown();
    // Already there: true with no steps.
    if (SamePlace(start, goal)) return true;
    // Refusing a goal that can't be shown here saves searching every page within reach for it.
    if (!Openable(trail, issue, goal)) return false;

    // Breadth first from the page shown: Back (only as the first step: the others change the
    // history), then the page turns, the links and the panel's documents.
    std::map<std::string, std::pair<std::string, SteerStep>> came;   // place -> from, and how
    std::deque<ReaderPlace> queue{start};
    came[Key(start)] = {"", {}};
    // The first way found to a place is kept. As the search is breadth first, that is a shortest
    // one, and among equals the step tried earlier wins.
    auto reach = [&](const ReaderPlace& from, SteerStep step) {
        std::string key = Key(step.to);
        if (came.count(key) || !Openable(trail, issue, step.to)) return;
        came[key] = {Key(from), step};
        queue.push_back(step.to);
    };
    if (!trail.History().empty()) reach(start, SteerStep{false, 0, 0, "Backspace", trail.History().back()});
    while (!queue.empty() && !came.count(Key(goal))) {
        ReaderPlace here = queue.front();
        queue.pop_front();
        int32_t pages = trail.Document(here.document).pages;
        if (here.page < pages) reach(here, SteerStep{false, 0, 0, "Down", {here.document, here.page + 1}});
        if (here.page > 1) reach(here, SteerStep{false, 0, 0, "Up", {here.document, here.page - 1}});
        Link links[DOC_LINKS];
        trail.PageLinks(here.document, here.page, links);
        for (int k = 0; k < DOC_LINKS; k++) {
            const Link& l = links[k];
            SteerStep step{true, 0, 0, "", {l.name, l.page}};
            // A link to page 0 plays a tune and leaves the page as it is, so it is no step of the
            // search.
            if (l.page != 0 && PointFor(links, k, &step.x, &step.y)) reach(here, step);
        }
        for (int row = 0; row < PANEL_ROW_COUNT; row++) {
            const PanelRow& r = PANEL_ROWS[row];
            SteerStep step{true, 0, 0, "", {r.document ? r.document : "", 1}};
            // Rows without a document are passed over. The others open at page 1, as
            // ReaderTrail::Poll replays them.
            if (r.document && PointFor(links, HIT_HELP + row, &step.x, &step.y)) reach(here, step);
        }
    }
    auto found = came.find(Key(goal));
    if (found == came.end()) return false;
    // Walks from the goal back to the start, whose "from" is empty, putting each step before the
    // later ones. For A to B to C, the step to C goes in first, then the step to B ahead of it.
    for (auto at = found; !at->second.first.empty(); at = came.find(at->second.first))
        steps->insert(steps->begin(), at->second.second);
    return true;
}

void ReaderSteering::Start(std::vector<SteerStep> steps) {
    Stop();
    steps_ = std::move(steps);
    Give();
}

void ReaderSteering::Stop() {
    if (wait_ == kRelease) MachineButton(1, false);
    steps_.clear();
    wait_ = kNothing;
}

// Gives the input of the first step, which stays in steps_ until Took sees it taken. For a click
// the pointer moves before the button goes down, so the press lands on the chosen point.
void ReaderSteering::Give() {
    wait_ = kNothing;
    if (steps_.empty()) return;
    const SteerStep& step = steps_.front();
    if (step.click) {
        MachinePointer(step.x, step.y);
        MachineButton(1, true);
        wait_ = kPress;
    } else if (MachineKey(step.key.c_str())) {
        wait_ = kKey;
    } else {
        steps_.clear();   // the key buffer is full: the program takes no keys
    }
}

void ReaderSteering::Took(const TakenInput& input) {
    bool mouse = input.kind == TakenInput::kMouse, left = mouse && (input.buttons & 1);
    // Waits until no step is pending, so the pointer isn't pulled away from a click under way. The
    // poll that ends the last click still finds wait_ at kRelease, so the rest comes with a later
    // poll.
    if (mouse && rest_ && !left && wait_ == kNothing) {
        rest_ = false;
        MachinePointer(kPointerRestX, kPointerRestY);
    }
    // The button is let go only after a poll has seen it down; a press and release between two
    // polls would go unnoticed.
    if (wait_ == kPress && left) {
        MachineButton(1, false);
        wait_ = kRelease;
    } else if ((wait_ == kRelease && mouse && !left) || (wait_ == kKey && !mouse && input.graphics)) {
        // A click is done once a poll has seen the button up again. The next press then shows as a
        // new change from up to down, which is what counts as a click.
        steps_.erase(steps_.begin());
        Give();
    }
}
