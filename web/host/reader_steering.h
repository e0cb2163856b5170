// SPDX-License-Identifier: GPL-2.0-or-later
// Takes the reader to a page by input alone, as a reader would: the fewest clicks on links and
// panel buttons, page-turning keys and, first of all, the reader's own Back, each given once
// the program has taken the one before. And, after a touch, the pointer out of the way.
#pragma once
#include <string>
#include <vector>

#include "web/host/reader_trail.h"

struct SteerStep {
    bool click = false;    // a left click at (x, y); else the key
    int x = 0, y = 0;
    std::string key;       // "Down", "Up", "Backspace"
    ReaderPlace to;        // where it leads
};

// A point the pointer can reach where the reader's hit test answers `code` (a link of `links`, or
// a panel row); false when there is none.
bool PointFor(const Link* links, int code, int* x, int* y);

// The steps from the page the trail shows to `goal`; false when the main screen has not begun
// or nothing leads there. Steps never open a document or a page the reader could not fetch.
bool FindSteps(const ReaderTrail& trail, const IssueFiles& issue, const ReaderPlace& goal,
               std::vector<SteerStep>* steps);

// Where the pointer rests when no finger is on the screen: over no link and no button.
constexpr int kPointerRestX = 618, kPointerRestY = 463;

class ReaderSteering {
public:
    // Starts giving `steps`, dropping any not given yet.
    void Start(std::vector<SteerStep> steps);
    void Stop();
    bool Busy() const { return !steps_.empty(); }
    // The pointer goes to its rest once the program has seen the left button up.
    void RestAfterRelease() { rest_ = true; }

    // After each input the program took: the next step's input once the last one was taken.
    void Took(const TakenInput& input);

private:
    void Give();

    enum Wait { kNothing, kPress, kRelease, kKey };
    std::vector<SteerStep> steps_;   // the first is being given
    Wait wait_ = kNothing;
    bool rest_ = false;
};
