// SPDX-License-Identifier: GPL-2.0-or-later
// Where the reader is, as its host can know it without looking inside the program: the input
// the program took (each poll of its mouse, each key it read on the main screen), replayed
// against the issue's documents as the reader's frame loop answers them. It follows the page
// shown, the reader's history and the page's link table; the music and the exit question leave
// the page as it is.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "viewer/document.h"
#include "app/host_issue_files.h"

// A document page; the name as the link or the panel gave it.
struct ReaderPlace {
    std::string document;
    int32_t page = 0;
};
bool SamePlace(const ReaderPlace& a, const ReaderPlace& b);   // names whatever their case

// What the host knows of a document: its bytes and its page count.
struct KnownDocument {
    bool found = false;
    std::vector<uint8_t> bytes;
    int32_t pages = 0;
};

class ReaderTrail {
public:
    explicit ReaderTrail(const IssueFiles* issue) : issue_(issue) {}

    // The program took `input`. True when the page shown changed (or the main screen began).
    bool Take(const TakenInput& input);

    // The frame loop has begun: the contents' first page is shown.
    bool OnMainScreen() const { return started_; }
    const ReaderPlace& Shown() const { return shown_; }
    // The reader's history, newest last: where Back leads next.
    const std::deque<ReaderPlace>& History() const { return history_; }
    // The link table of the page shown, as the reader's hit test reads it.
    const Link* Links() const { return links_; }
    // The mouse buttons as the program last saw them.
    int Buttons() const { return buttons_; }

    // A document of the issue, read once.
    const KnownDocument& Document(const std::string& name) const;
    // The link table of a page, as the reader fills it on opening the page.
    void PageLinks(const std::string& document, int32_t page, Link* links) const;

private:
    void Poll(const TakenInput& input);
    void Key(uint8_t ascii, uint8_t scan);
    void Open(const std::string& name, int32_t page, bool remember);
    void Turn(int step);
    void Back();

    const IssueFiles* issue_;
    mutable std::map<std::string, KnownDocument> documents_;   // by lower-case name
    bool started_ = false, changed_ = false;
    ReaderPlace shown_;
    std::deque<ReaderPlace> history_;
    Link links_[DOC_LINKS] = {};
    int buttons_ = 0;
};
