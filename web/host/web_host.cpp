// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's host in a web page, beside the machine's: what the page asks about the reader
// itself. It watches the input the program takes (ReaderTrail), so the page can show the page
// being read in its address and title and offer its text to assistive technology, and it takes
// the reader to the page an address names by input alone (ReaderSteering). Exported to the page
// (page.js); web_host.js tells it when the page shown changes.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "app/host_code_page.h"
#include "app/host_issue_files.h"
#include "web/host/page_reading.h"
#include "web/host/reader_steering.h"
#include "web/host/reader_trail.h"

// web_host.js
extern "C" void jq_host_moved();

namespace {

struct WebHost {
    explicit WebHost(const DriveConfig& drive) : issue(drive), trail(&issue) {}
    IssueFiles issue;
    ReaderTrail trail;
    ReaderSteering steering;
    std::string codePage;   // the issue's codepage.txt
    std::string answer;   // the last JSON handed to the page
};

std::unique_ptr<WebHost> g_host;

// The page hears of a new page shown, and of the way's end, wherever it ended.
void Watch(const TakenInput& input) {
    bool moved = g_host->trail.Take(input), steering = g_host->steering.Busy();
    g_host->steering.Took(input);
    if (moved || (steering && !g_host->steering.Busy())) jq_host_moved();
}

// A JSON string of bytes: those above 127 pass as the characters of those numbers (the page
// decodes text from the code page; Latin1 below turns a name back).
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string Latin1(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if (*p < 0x80) out += char(*p);
        else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) out += char((*p & 0x1F) << 6 | (p[1] & 0x3F)), ++p;
        else out += '?';   // no name of the issue's
    }
    return out;
}

std::string PlaceJson(const ReaderPlace& place) {
    return "\"document\":" + Json(place.document) + ",\"page\":" + std::to_string(place.page);
}

}  // namespace

extern "C" {

// Before the program starts: the issue's files are in `folder`, the drive's root.
EMSCRIPTEN_KEEPALIVE void jq_host_start(const char* folder) {
    const DriveConfig drive{folder, {}};
    g_host = std::make_unique<WebHost>(drive);
    ReadIssueCodePage(drive, &g_host->codePage);
    MachineWatchInput(Watch);
}

// {"main": false} before the main screen; then the page shown, its document's title and page
// count, and whether the host is taking the reader somewhere. The issue's code page, always.
EMSCRIPTEN_KEEPALIVE const char* jq_host_place() {
    if (!g_host) return "null";
    std::string codePage = "\"codepage\":" + Json(g_host->codePage);
    if (!g_host->trail.OnMainScreen()) {
        g_host->answer = "{\"main\":false," + codePage + "}";
        return g_host->answer.c_str();
    }
    const ReaderPlace& shown = g_host->trail.Shown();
    const KnownDocument& doc = g_host->trail.Document(shown.document);
    g_host->answer = "{\"main\":true," + codePage + "," + PlaceJson(shown) + ",\"pages\":" +
                     std::to_string(doc.pages) + ",\"title\":" + Json(DocumentTitle(doc)) + ",\"steering\":" +
                     (g_host->steering.Busy() ? "true" : "false") + "}";
    return g_host->answer.c_str();
}

// The page shown, for reading: {"title", "pages", "lines": [...], "links": [{"words",
// "document", "page", "x", "y"}]}; null before the main screen.
EMSCRIPTEN_KEEPALIVE const char* jq_host_page() {
    if (!g_host || !g_host->trail.OnMainScreen()) return "null";
    PageReading page = ReadPage(g_host->trail, g_host->issue, g_host->trail.Shown());
    std::string json = "{\"title\":" + Json(page.title) + ",\"pages\":" + std::to_string(page.pages) +
                       ",\"lines\":[";
    for (size_t k = 0; k < page.lines.size(); k++) json += (k ? "," : "") + Json(page.lines[k]);
    json += "],\"links\":[";
    for (size_t k = 0; k < page.links.size(); k++) {
        const PageLink& l = page.links[k];
        json += std::string(k ? "," : "") + "{\"words\":" + Json(l.words) + "," + PlaceJson(l.to) +
                ",\"x\":" + std::to_string(l.x) + ",\"y\":" + std::to_string(l.y) + "}";
    }
    g_host->answer = json + "]}";
    return g_host->answer.c_str();
}

// Takes the reader to `page` of `document`: 1 on the way (or there), 0 when nothing leads
// there, -1 before the main screen.
EMSCRIPTEN_KEEPALIVE int jq_host_go(const char* document, int page) {
    if (!g_host || !g_host->trail.OnMainScreen()) return -1;
    std::vector<SteerStep> steps;
    if (!FindSteps(g_host->trail, g_host->issue, {Latin1(document), page}, &steps)) return 0;
    g_host->steering.Start(std::move(steps));
    return 1;
}

// A click at screen pixel (x, y), as a finger gives it (a tune's link, from the page's text).
EMSCRIPTEN_KEEPALIVE void jq_host_click(int x, int y) {
    if (g_host) g_host->steering.Start({SteerStep{true, x, y, "", {}}});
}

// A tap: before the main screen the sound kit's setup screen asks for Return, and a tap gives
// it (1); on the main screen a tap is a click (0).
EMSCRIPTEN_KEEPALIVE int jq_host_tap() {
    if (!g_host || g_host->trail.OnMainScreen()) return 0;
    MachineKey("Return");
    return 1;
}

// A finger has left the screen: the pointer goes out of the way once the click is taken.
EMSCRIPTEN_KEEPALIVE void jq_host_rest() {
    if (g_host) g_host->steering.RestAfterRelease();
}

}
