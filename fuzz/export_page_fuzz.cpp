// SPDX-License-Identifier: GPL-2.0-or-later
// The web export's reading of a document: its pages, the screen boxes of their links, safe file
// names, and each page's text reflowed as HTML in every starting font, over fonts of different
// sizes and with the fonts in every role.
#include <map>
#include <set>
#include <string>

#include "format/document.h"
#include "fuzz/fuzz_support.h"
#include "tools/export/export_site.h"
#include "tools/export/export_text.h"
#include "tools/export/page_reflow.h"

namespace {

CodePage* g_codePage = nullptr;
// The widths the page layout reads. They are filled once at start and stay unchanged, so the views
// TextLayout holds remain valid for every input.
fuzz::Bytes g_widths[5];

// Every '<' of the HTML opens or closes one of the tags the reflow writes, each opened as often as
// it is closed.
bool OnlyOwnTags(const std::string& html) {
    static const char* const tags[] = {"p", "h2", "h3", "a", "span", "em", "strong", "code", "table", "thead", "tbody",
                                       "tr", "th", "td"};
    std::map<std::string, long> open;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, 4, "<br>") == 0) continue;
        bool closing = html.compare(at, 2, "</") == 0;
        size_t from = at + (closing ? 2 : 1), end = html.find_first_of(" >", from);
        if (end == std::string::npos) return false;
        std::string tag = html.substr(from, end - from);
        bool known = false;
        for (const char* t : tags) known = known || tag == t;
        if (!known) return false;
        open[tag] += closing ? -1 : 1;
        if (open[tag] < 0) return false;
    }
    for (const auto& [tag, n] : open)
        if (n) return false;
    return true;
}

// The allowed characters include no capital, dot, slash or backslash, so a name that passes has no
// extension and cannot lead into another folder.
void CheckName(const std::string& name) {
    std::string safe = SafeName(name);
    if (safe.empty() || safe[0] == '.') __builtin_trap();
    for (char c : safe)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_codePage = new CodePage;
    std::string error;
    if (!g_codePage->Load("437", &error)) __builtin_trap();
    // Tables of 256, 96, 1, 0 and 224 entries, so that character codes can lie past a table's end
    // as well as inside it. Every fifth entry from the first is 0, the others k % 11: entry 7 is
    // 7, entry 12 is 1.
    const int counts[5] = {256, 96, 1, 0, 224};
    for (int f = 0; f < 5; f++)
        for (int k = 0; k < counts[f]; k++) g_widths[f].push_back(static_cast<uint8_t>(k % 5 == 0 ? 0 : k % 11));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteView doc(data, size);
    ExportDocument parsed;
    std::string error;
    if (!ReadExportDocument(doc, &parsed, &error)) return 0;
    if (parsed.pages.size() + parsed.missingPages.size() > size_t(EXPORT_MAX_PAGES)) __builtin_trap();
    SiteNames names;
    std::map<std::string, std::string> bases;   // folded name -> base
    TextLayout layout;
    for (int f = 0; f < 5; f++) layout.widths[f] = ByteView(g_widths[f].data(), g_widths[f].size());
    for (const ExportPage& page : parsed.pages) {
        if (page.pictures.size() > size_t(DOC_PICTURES) || page.links.size() > size_t(EXPORT_MAX_LINKS)) __builtin_trap();
        layout.links.clear();
        for (const ExportLink& link : page.links) {
            ScreenBox box = PageBox(LinkScreenBox(link));
            if (!box.Empty() && (box.x < 0 || box.y < 0 || box.x + box.w > PAGE_WIDTH || box.y + box.h > PAGE_HEIGHT))
                __builtin_trap();
            if (!box.Empty()) layout.links.push_back({box.x, box.y, box.w, box.h, " href=\"x.html\""});
            CheckName(link.name);
            std::string folded;
            for (char c : link.name) folded += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            std::string base = names.Base(link.name);
            auto [it, fresh] = bases.try_emplace(folded, base);
            if (it->second != base) __builtin_trap();   // one name, one base
        }
        for (int font = 1; font <= 5; font++) {
            PageText text = DecodePageText(doc, page.textOffset, font, *g_codePage, layout);
            if (text.endFont < 1 || text.endFont > 5) __builtin_trap();
            for (const auto& line : text.lines)
                for (const TextGlyph& g : line)
                    if (g.link >= int32_t(layout.links.size())) __builtin_trap();
            // Every role in every font, the margin at 632 and wider.
            ReflowStyle style;
            for (int f = 0; f < FONT_COUNT; f++) style.roles[f] = FontRole((f + font) % 6);
            style.right = font == 5 ? 639 : 632;
            ReflowedPage reflowed = ReflowPage(text, layout, *g_codePage, style);
            if (!OnlyOwnTags(reflowed.html) || reflowed.summary.size() > 164) __builtin_trap();
        }
    }
    // Distinct names never share a base.
    std::set<std::string> used;
    for (const auto& [folded, base] : bases)
        if (!used.insert(base).second) __builtin_trap();
    return 0;
}
