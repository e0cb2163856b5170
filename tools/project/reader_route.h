// SPDX-License-Identifier: GPL-2.0-or-later
// The way the reader, started without its intro, gets from its contents page to a given page of a
// given document: the clicks on links and panel buttons and the page-turning keys, found breadth
// first, and an input script that takes them. The preview restarts the reader with it.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/check/issue_source.h"

struct RouteStep {
    bool click = false;    // a left click at (x, y); else the key
    int x = 0, y = 0;
    std::string key;       // "Down", "Up"
    std::string to;        // where it leads, "help.jqa page 2"
};

// The fewest steps from the contents' page 1 to `page` of `document`. False when no link, panel
// button or page turn leads there.
bool FindRoute(const IssueSource& issue, const std::string& document, int page, std::vector<RouteStep>* route);

// The documents the reader reaches from the contents' page 1, their names in lower case.
std::set<std::string> ReachedDocuments(const IssueSource& issue);

// A page nothing leads to yet (a draft), shown all the same: one link more, a single point wide,
// on the nearest page the reader reaches that has room for it (fewer than 40 links, a point in
// the pointer's range outside the panel rows and the page's links), leads there. False when the
// page is not there or no page has room.
struct DraftRoute {
    std::vector<RouteStep> route;   // to that page, then the click on the new link
    std::string document;           // the document given the link (lower case)
    std::vector<uint8_t> bytes;     // that document with it
};
bool FindDraftRoute(const IssueSource& issue, const std::string& document, int page, DraftRoute* out);

// The script for JQ_SCRIPT: Return twice for the sound kit's setup screen, a pause of `settleMs`
// for the reader to reach its main screen (real time in a window), then the steps.
std::string RouteScript(const std::vector<RouteStep>& route, int settleMs);
// The steps alone, each followed by the frames the reader needs to take it.
std::string RouteCommands(const std::vector<RouteStep>& route);
