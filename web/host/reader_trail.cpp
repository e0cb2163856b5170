// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/host/reader_trail.h"

#include <cstring>

#include "app/panel.h"
#include "app/screen.h"
#include "format/document.h"

namespace {

// Folds A to Z alone, so bytes above 127 in a name stay as they are.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

}  // namespace

bool SamePlace(const ReaderPlace& a, const ReaderPlace& b) {
    return a.page == b.page && Lower(a.document) == Lower(b.document);
}

// A failed fetch is remembered too, with found false and 0 pages, and is not tried again. The
// reference stays good while other documents are added, because a std::map doesn't move its
// elements; ReadPage and FindSteps rely on such references.
const KnownDocument& ReaderTrail::Document(const std::string& name) const {
    auto [it, fresh] = documents_.try_emplace(Lower(name));
    KnownDocument& known = it->second;
    if (fresh && issue_->Fetch(name, &known.bytes)) {
        known.found = true;
        ByteView(known.bytes.data(), known.bytes.size()).I32(DOC_PAGE_COUNT_AT, &known.pages);
    }
    return known;
}

void ReaderTrail::PageLinks(const std::string& document, int32_t page, Link* links) const {
    // `links` must have room for DOC_LINKS entries. Clearing them all first leaves an empty table
    // when the page has no record.
    std::memset(links, 0, sizeof(Link) * DOC_LINKS);
    const KnownDocument& known = Document(document);
    ByteView doc(known.bytes.data(), known.bytes.size());
    int32_t record = -1;
    if (!FindPageRecord(doc, page, &record)) return;
    PageRecords records;
    ReadPageRecords(doc, record, &records);
    for (size_t k = 0; k < records.links.size() && k < size_t(DOC_LINKS); k++) {
        const LinkRecord& r = records.links[k];
        links[k] = Link{r.x1, LinkScreenRow(r.y1), r.x2, LinkScreenRow(r.y2), r.page, {}};
        // A long name is cut to leave the last byte zero, as the entry was just zeroed.
        std::memcpy(links[k].name, r.name.name.c_str(), std::min(r.name.name.size(), sizeof links[k].name - 1));
    }
}

bool ReaderTrail::Take(const TakenInput& input) {
    // Reset for every input, so the answer speaks of this one alone.
    changed_ = false;
    if (input.kind == TakenInput::kMouse) Poll(input);
    // Keys read in text mode are the sound kit's setup screen's; the frame loop reads the others.
    else if (input.graphics && started_) Key(input.ascii, input.scan);
    return changed_;
}

// One frame's mouse: the clicks are the buttons that went down since the last poll; a left
// click runs before a right one.
void ReaderTrail::Poll(const TakenInput& input) {
    if (!started_) {
        // The first poll of the frame loop: the contents are open at page 1, no history yet.
        started_ = changed_ = true;
        shown_ = {MAIN_MENU, 1};
        PageLinks(shown_.document, shown_.page, links_);
    }
    // Only a change from up to down is a click: with 1 last time and 3 now, the left button is
    // merely held and the right one is clicked.
    bool left = (input.buttons & 1) && !(buttons_ & 1), right = (input.buttons & 2) && !(buttons_ & 2);
    buttons_ = input.buttons & 3;
    if (left) {
        int hit = PanelHitTest(links_, input.x, input.y);
        if (hit >= HIT_HELP && hit <= HIT_CORNER) {
            const PanelRow& row = PANEL_ROWS[hit - HIT_HELP];
            if (row.document) Open(row.document, 1, true);
            else if (hit == HIT_BACK) Back();
        } else if (hit < HIT_LINK_COUNT) {
            const Link& link = links_[hit];
            if (link.page != 0) Open(link.name, link.page, true);   // page 0: a tune
        } else {
            Turn(input.x < RIGHT_HALF_START ? -1 : 1);
        }
    }
    // When both buttons go down in one poll and the left one opens a link, this returns to the
    // page left.
    if (right) Back();
}

void ReaderTrail::Key(uint8_t ascii, uint8_t scan) {
    if (ascii == KEY_BACKSPACE) Back();
    // Arrow keys come with ascii 0 or 0xE0. A character sharing their scan code, such as a keypad
    // digit, turns no page.
    if (ascii != 0 && ascii != 0xE0) return;
    if (scan == SCAN_UP || scan == SCAN_LEFT) Turn(-1);
    if (scan == SCAN_RIGHT || scan == SCAN_DOWN) Turn(1);
}

void ReaderTrail::Open(const std::string& name, int32_t page, bool remember) {
    if (remember) {
        if (history_.size() >= size_t(DOC_HISTORY)) history_.pop_front();   // the oldest is forgotten
        history_.push_back(shown_);
    }
    // `name` may be shown_.document itself, as in Turn; substr makes a copy before the assignment.
    shown_ = {name.substr(0, DOC_NAME_BYTES - 1), page};
    PageLinks(shown_.document, shown_.page, links_);
    changed_ = true;
}

// Turns past either end do nothing, and the others leave the history alone, so Back skips over
// turned pages.
void ReaderTrail::Turn(int step) {
    int64_t page = int64_t(shown_.page) + step;
    if (page >= 1 && page <= Document(shown_.document).pages) Open(shown_.document, int32_t(page), false);
}

void ReaderTrail::Back() {
    if (history_.empty()) return;
    // Copied, since pop_back destroys the element. The page left isn't remembered, so repeated
    // Backs go further into the past.
    ReaderPlace to = history_.back();
    history_.pop_back();
    Open(to.document, to.page, false);
}
