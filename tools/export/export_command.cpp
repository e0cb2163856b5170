// jqtool export: an issue as a static web site. Every page of every document the reader can reach
// is drawn by the reader's own CDocument over the panel, and written as an HTML page with its
// links as anchors over the picture and its text as HTML text; modules become Ogg Vorbis files.
// CResource reads through the machine's run-time, so a headless machine runs here whose drive
// shows SOURCE as the reader sees it ("issue.dat" or "data").
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/screen.h"
#include "format/byte_view.h"
#include "format/page_text.h"
#include "format/picture.h"
#include "res/resource.h"
#include "tools/archive/host_archive.h"
#include "tools/check/kit_module.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"
#include "tools/docs/issue_machine.h"
#include "tools/export/export_audio.h"
#include "tools/export/export_issue.h"
#include "tools/export/export_live.h"
#include "tools/export/export_site.h"
#include "tools/export/export_text.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"
#include "viewer/document.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenW = SCREEN_WIDTH, kScreenH = SCREEN_HEIGHT;
// The most the site may hold: far above any real issue (a page is some 100 KB), and a bound on
// what documents whose pages all share one huge record could make export write.
constexpr uint64_t kMostSiteBytes = uint64_t(1) << 30;
const char* const kMainMenu = MAIN_MENU;

// The panel's rows as the site names them, in hit-code order.
const char* const kPanelLabels[PANEL_ROW_COUNT] = {"Help", "Music", "Menu", "Back", "Exit", "Corner"};

struct Doc {
    std::string name;        // as first named
    std::string base;
    bool valid = false;
    ExportDocument parsed;
    std::vector<uint8_t> bytes;
    std::string title;       // UTF-8
};

struct Module {
    std::string name;
    std::string file;        // "audio/x.ogg" when written
    bool ok = false;
};

class Exporter {
public:
    // `names`: every name the issue holds.
    Exporter(CResource* resource, const ExportOptions& settings, std::vector<std::string> names, fs::path out)
        : resource_(resource), settings_(settings), names_(std::move(names)), out_(std::move(out)),
          progress_(settings.progress), live_(!settings.live.empty()) {}

    int Run();

private:
    bool Exists(const std::string& name);
    bool LoadCodePage();
    void NoteMarks();
    void NoteUnreached();
    bool Fetch(const std::string& name, std::vector<uint8_t>* bytes);
    void Note(const std::string& line);
    Doc* FindDoc(const std::string& name);
    Doc* AddDoc(const std::string& name, const std::string& from);
    Module* AddModule(const std::string& name, const std::string& from);
    void Crawl();
    void RenderAudio();
    bool LoadPanel();
    bool RenderPage(CDocument* viewer, Doc* doc, const ExportPage& page, int font, const std::string& path);
    std::string PageHref(const std::string& docName, int32_t page, std::string* why);
    // What a page's HTML is made of: anchors over the screen (last on top), the list of its
    // links, the players of its tunes, the navigation bar's panel buttons.
    struct PageParts {
        std::string overlay, linkList, audio, nav;
    };
    void LinkParts(const Doc& doc, const ExportPage& page, PageParts* parts, std::vector<std::string>* anchors,
                   TextLayout* layout);
    void PanelParts(PageParts* parts);
    void WritePage(Doc* doc, const ExportPage& page, int* font, bool drawn);
    void WriteIndex();
    void WriteStyle();
    bool WriteText(const fs::path& path, const std::string& text);
    void Written(const fs::path& path);
    bool Full() const { return written_ > kMostSiteBytes; }

    CResource* resource_;
    ExportOptions settings_;
    std::vector<std::string> names_;
    CodePage codePage_;
    fs::path out_;
    bool progress_;
    bool live_;                           // a link to the live reader on every page
    std::map<std::string, bool> exists_;
    std::deque<Doc> docs_;                // stable addresses, discovery order
    std::deque<Module> modules_;
    SiteNames docNames_, moduleNames_;
    std::vector<std::string> notes_;
    std::vector<uint16_t> panel_;         // 640 x 480 screen under the sprites, 0 = dark
    // The page picture drawn last, and what it was drawn from: pages that share a record and
    // start in the same font show the same picture, so only their counters are drawn again.
    struct Drawn {
        const Doc* doc = nullptr;
        int32_t record = -1;
        int font = 0;
        std::vector<uint16_t> pixels;
    } lastPage_;
    std::vector<uint8_t> widths_[5];      // the fonts' advances, to place page text under links
    int pagesWritten_ = 0;
    uint64_t written_ = 0;                // bytes of the files written
    double audioSeconds_ = 0;
    bool failed_ = false;
};

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f s", seconds);
    return text;
}

std::string Lower(const std::string& s) {
    std::string out;
    for (char c : s) out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

bool Exporter::Exists(const std::string& name) {
    std::string key = Lower(name);
    auto found = exists_.find(key);
    if (found != exists_.end()) return found->second;
    bool ok = false;
    if (!name.empty() && name.size() <= 12) {
        int32_t length = 0;
        uint8_t* bytes = resource_->LoadFromArchive(name.c_str(), &length);
        if (!bytes) bytes = resource_->LoadFromDirectory(name.c_str(), &length);
        ok = bytes != nullptr;
        std::free(bytes);
    }
    exists_[key] = ok;
    return ok;
}

bool Exporter::Fetch(const std::string& name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (name.empty() || name.size() > 12) return false;
    int32_t length = 0;
    uint8_t* data = resource_->LoadFromArchive(name.c_str(), &length);
    if (!data) data = resource_->LoadFromDirectory(name.c_str(), &length);
    if (!data) return false;
    if (length > 0) bytes->assign(data, data + length);
    std::free(data);
    return true;
}

// Names come from the issue: what is not printable ASCII is shown as \xNN, so that no terminal
// escape reaches standard error or report.txt.
void Exporter::Note(const std::string& line) {
    notes_.push_back(PrintableName(line));
    std::fprintf(stderr, "jqtool export: %s\n", notes_.back().c_str());
}

Doc* Exporter::FindDoc(const std::string& name) {
    for (Doc& d : docs_)
        if (Lower(d.name) == Lower(name)) return &d;
    return nullptr;
}

// A document to export, when SOURCE holds it; nullptr (and a note) otherwise.
Doc* Exporter::AddDoc(const std::string& name, const std::string& from) {
    if (Doc* d = FindDoc(name)) return d->valid ? d : nullptr;
    if (!Exists(name)) {
        if (!from.empty()) Note(from + ": " + name + " is not in the issue; shown as plain text");
        return nullptr;
    }
    Doc& d = docs_.emplace_back();
    d.name = name;
    d.base = docNames_.Base(name);
    std::string error;
    Fetch(name, &d.bytes);
    if (!ReadExportDocument(ByteView(d.bytes.data(), d.bytes.size()), &d.parsed, &error)) {
        Note(name + ": not a document (" + error + "); links to it shown as plain text");
        return nullptr;
    }
    d.valid = true;
    d.title = codePage_.Decode(d.parsed.title.data(), d.parsed.title.size(), false);
    if (!d.parsed.missingPages.empty()) {
        // Runs of missing pages as ranges: "3, 7-9".
        std::string list;
        const std::vector<int32_t>& m = d.parsed.missingPages;
        for (size_t k = 0; k < m.size();) {
            size_t end = k;
            while (end + 1 < m.size() && m[end + 1] == m[end] + 1) end++;
            list += (list.empty() ? "" : ", ") + std::to_string(m[k]) + (end > k ? "-" + std::to_string(m[end]) : "");
            k = end + 1;
        }
        Note(name + ": the page table has no page " + list);
    }
    if (d.parsed.pageCount > EXPORT_MAX_PAGES)
        Note(name + ": " + std::to_string(d.parsed.pageCount) + " pages; only the first " +
             std::to_string(EXPORT_MAX_PAGES) + " exported");
    return &d;
}

Module* Exporter::AddModule(const std::string& name, const std::string& from) {
    for (Module& m : modules_)
        if (Lower(m.name) == Lower(name)) return &m;
    if (!Exists(name)) {
        Note(from + ": module " + name + " is not in the issue; shown as plain text");
        return nullptr;
    }
    Module& m = modules_.emplace_back();
    m.name = name;
    return &m;
}

// Breadth first from the main menu through the links; the panel's documents after that.
void Exporter::Crawl() {
    AddDoc(kMainMenu, "");
    for (int r = 0; r < PANEL_ROW_COUNT; r++)
        if (PANEL_ROWS[r].document) AddDoc(PANEL_ROWS[r].document, std::string("panel button ") + kPanelLabels[r]);
    for (size_t k = 0; k < docs_.size(); k++) {
        if (!docs_[k].valid) continue;
        for (const ExportPage& page : docs_[k].parsed.pages) {
            std::string where = docs_[k].name + " page " + std::to_string(page.number);
            if (!page.complete) Note(where + ": the picture or link list runs past the end of the document");
            if (page.pictureCount > size_t(DOC_PICTURES))
                Note(where + ": " + std::to_string(page.pictureCount) + " pictures; the reader draws the first " +
                     std::to_string(DOC_PICTURES));
            if (page.linkCount > size_t(EXPORT_MAX_LINKS))
                Note(where + ": " + std::to_string(page.linkCount) + " links; the reader keeps the first 40");
            for (size_t l = 0; l < page.links.size() && l < size_t(EXPORT_MAX_LINKS); l++) {
                const ExportLink& link = page.links[l];
                std::string from = where + " link " + std::to_string(l + 1);
                if (link.page == 0) {
                    if (link.name != SILENCE) AddModule(link.name, from);
                } else {
                    AddDoc(link.name, from);
                }
            }
        }
    }
}

void Exporter::RenderAudio() {
    // The reader's own tunes (at start and on F1, F2) first.
    for (const char* own : {FIRST_MODULE, SECOND_MODULE}) {
        bool known = false;
        for (const Module& m : modules_) known = known || Lower(m.name) == own;
        if (!known) AddModule(own, "the reader's own tune");
    }
    std::string why;
    if (!modules_.empty() && !HostMakeFolder((out_ / "audio").string(), &why)) {
        Note("cannot write " + (out_ / "audio").string() + ": " + why + "; no audio");
        failed_ = true;
        return;
    }
    for (Module& m : modules_) {
        if (Full()) return;
        std::vector<uint8_t> bytes;
        Fetch(m.name, &bytes);
        std::string file = "audio/" + moduleNames_.Base(m.name) + ".ogg";
        std::error_code ec;
        if (settings_.keepAudio && fs::exists(out_ / file, ec)) {
            Written(out_ / file);
            m.ok = true;
            m.file = file;
            continue;
        }
        ExportAudioResult result;
        std::string error = KitRefusal(bytes.data(), bytes.size());
        if (!error.empty()) {   // the reader plays nothing of it: neither does the site
            Note("module " + m.name + ": " + error + " in the reader; no audio, links to it shown as plain text");
            continue;
        }
        if (progress_) std::printf("export: %-12s  audio\n", PrintableName(m.name).c_str()), std::fflush(stdout);
        if (!ExportModuleAudio(bytes.data(), bytes.size(), (out_ / file).string(), settings_.audioSeconds, &result,
                               &error)) {
            Note("module " + m.name + ": " + error + "; links to it shown as plain text");
            continue;
        }
        Written(out_ / file);
        m.ok = true;
        m.file = file;
        audioSeconds_ += result.seconds;
        if (result.cut)
            Note("module " + m.name + ": cut at " + FormatSeconds(settings_.audioSeconds) + " of " +
                 (result.moduleSeconds > 0 ? FormatSeconds(result.moduleSeconds) : std::string("a longer tune")) +
                 " (--audio-seconds)");
    }
}

// The panel as the reader centres it on the screen; a dark screen when the issue has none.
bool Exporter::LoadPanel() {
    panel_.assign(size_t(kScreenW) * kScreenH, 0);
    std::vector<uint8_t> bytes;
    if (!Fetch(PANEL_PICTURE, &bytes)) {
        Note(std::string(PANEL_PICTURE) + " is not in the issue; pages shown on a dark background");
        return false;
    }
    ByteView view(bytes.data(), bytes.size());
    PictureHeader header;
    if (!ReadPictureHeader(view, &header) || !PictureWhole(view, header)) {
        Note(std::string(PANEL_PICTURE) + " is not a picture; pages shown on a dark background");
        return false;
    }
    const int w = header.width, h = header.height;
    int x0 = (kScreenW - w) >> 1, y0 = (kScreenH - h) >> 1;
    for (int y = 0; y < h; y++) {
        int sy = y0 + y;
        if (sy < 0 || sy >= kScreenH) continue;
        for (int x = 0; x < w; x++) {
            int sx = x0 + x;
            if (sx < 0 || sx >= kScreenW) continue;
            uint16_t v = 0;
            view.U16(PicturePixelAt(w, x, y), &v);
            panel_[size_t(sy) * kScreenW + sx] = v;
        }
    }
    return true;
}

// The page as the reader shows it: panel, then page, title and counter keyed on top.
bool Exporter::RenderPage(CDocument* viewer, Doc* doc, const ExportPage& page, int font, const std::string& path) {
    bool drawable = true;
    for (const ExportPicture& p : page.pictures)
        if (!Exists(p.name)) {
            Note(doc->name + " page " + std::to_string(page.number) + ": picture " + p.name +
                 " is not in the issue; the page image shows the panel only");
            drawable = false;
        }
    std::vector<uint16_t> screen = panel_;
    if (drawable) {
        uint16_t* pixels = PicturePixels(viewer->pagePicture);
        const size_t count = size_t(PAGE_WIDTH) * PAGE_HEIGHT;
        if (lastPage_.doc == doc && lastPage_.record == page.record && lastPage_.font == font) {
            std::copy(lastPage_.pixels.begin(), lastPage_.pixels.end(), pixels);
            viewer->currentPage = page.number;
            viewer->DrawPageCounter();
        } else {
            viewer->Open(doc->name.c_str(), page.number, 0);
            lastPage_ = {doc, page.record, font, std::vector<uint16_t>(pixels, pixels + count)};
        }
        struct Layer {
            const Picture* picture;
            ScreenPlace at;
        } layers[] = {{viewer->pagePicture, PAGE_PLACE}, {viewer->titlePicture, TITLE_PLACE},
                      {viewer->counterPicture, COUNTER_PLACE}};
        for (const Layer& l : layers) {
            const uint16_t* px = PicturePixels(l.picture);
            for (int y = 0; y < l.picture->height && l.at.y + y < kScreenH; y++)
                for (int x = 0; x < l.picture->width && l.at.x + x < kScreenW; x++) {
                    uint16_t v = px[size_t(y) * l.picture->width + x];
                    if (v) screen[size_t(l.at.y + y) * kScreenW + l.at.x + x] = v;
                }
        }
    }
    std::vector<uint8_t> rgb(size_t(kScreenW) * kScreenH * 3);
    for (size_t k = 0; k < screen.size(); k++) {
        if (screen[k] == 0) {
            rgb[3 * k] = 0x10, rgb[3 * k + 1] = 0x10, rgb[3 * k + 2] = 0x18;
        } else {
            WidenRgb565(screen[k], &rgb[3 * k]);
        }
    }
    std::string error;
    if (!WritePngRgb(path, kScreenW, kScreenH, rgb.data(), &error, settings_.fastImages)) {
        Note("cannot write " + path + ": " + error);
        failed_ = true;
    } else {
        Written(path);
    }
    return drawable;
}

// The page file of a document page, or "" with the reason when there is none.
std::string Exporter::PageHref(const std::string& docName, int32_t page, std::string* why) {
    Doc* d = FindDoc(docName);
    if (!d || !d->valid) {
        *why = docName + " is not in the issue";
        return "";
    }
    if (!FindExportPage(d->parsed, page)) {
        *why = docName + " has no page " + std::to_string(page);
        return "";
    }
    return PageFileName(d->base, page);
}

std::string Percent(int32_t v, int32_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f%%", 100.0 * v / whole);
    return text;
}

std::string BoxStyle(const ScreenBox& b) {
    int32_t x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
    int32_t x1 = std::min<int64_t>(int64_t(b.x) + b.w, kScreenW), y1 = std::min<int64_t>(int64_t(b.y) + b.h, kScreenH);
    return "left:" + Percent(x0, kScreenW) + ";top:" + Percent(y0, kScreenH) + ";width:" + Percent(x1 - x0, kScreenW) +
           ";height:" + Percent(y1 - y0, kScreenH);
}

bool BoxOnScreen(const ScreenBox& b) {
    return !b.Empty() && b.x < kScreenW && b.y < kScreenH && int64_t(b.x) + b.w > 0 && int64_t(b.y) + b.h > 0;
}

// The page's links: the list under the text, their anchors over the screen (earliest first),
// the tunes' players, and the boxes the text's links take.
void Exporter::LinkParts(const Doc& doc, const ExportPage& page, PageParts* parts, std::vector<std::string>* anchors,
                         TextLayout* layout) {
    const std::string where = doc.name + " page " + std::to_string(page.number);
    std::string why;
    std::set<std::string> audioShown;
    size_t count = std::min(page.links.size(), size_t(EXPORT_MAX_LINKS));
    for (size_t l = 0; l < count; l++) {
        const ExportLink& link = page.links[l];
        ScreenBox box = LinkScreenBox(link);
        std::string label, href, extra;
        if (link.page == 0 && link.name == SILENCE) {
            label = "music off";
            href = "#silence";
            extra = " data-silence=\"1\"";
        } else if (link.page == 0) {
            Module* m = nullptr;
            for (Module& candidate : modules_)
                if (Lower(candidate.name) == Lower(link.name)) m = &candidate;
            label = "music: " + link.name;
            if (m && m->ok) {
                href = m->file;
                std::string id = "audio-" + moduleNames_.Base(m->name);
                extra = " data-audio=\"" + id + "\"";
                if (audioShown.insert(id).second)
                    parts->audio += "<figure class=\"tune\"><figcaption>" + HtmlEscape(m->name) +
                                    "</figcaption><audio id=\"" + id + "\" controls loop preload=\"none\" src=\"" +
                                    m->file + "\"></audio></figure>\n";
            }
        } else {
            Doc* target = FindDoc(link.name);
            label = (target && target->valid && !target->title.empty() ? target->title : link.name) + ", page " +
                    std::to_string(link.page);
            href = PageHref(link.name, link.page, &why);
            if (href.empty() && target && target->valid)
                Note(where + " link " + std::to_string(l + 1) + ": " + why + "; shown as plain text");
        }
        std::string escaped = HtmlEscape(label);
        if (href.empty()) {
            parts->linkList += "<li class=\"missing\">" + escaped + " (not in this issue)</li>\n";
            continue;
        }
        parts->linkList += "<li><a href=\"" + href + "\"" + extra + ">" + escaped + "</a></li>\n";
        if (!BoxOnScreen(box)) {
            Note(where + " link " + std::to_string(l + 1) + ": its rectangle holds no screen pixel");
            continue;
        }
        anchors->push_back("<a class=\"link\" style=\"" + BoxStyle(box) + "\" href=\"" + href + "\"" + extra +
                           " title=\"" + escaped + "\" aria-label=\"" + escaped + "\"></a>\n");
        ScreenBox onPage = PageBox(box);
        if (!onPage.Empty())
            layout->links.push_back({onPage.x, onPage.y, onPage.w, onPage.h, " href=\"" + href + "\"" + extra});
    }
}

// The panel's buttons: in the navigation bar, and over everything with the first row on top.
void Exporter::PanelParts(PageParts* parts) {
    std::string why;
    std::vector<std::string> panel;
    for (int r = 0; r < PANEL_ROW_COUNT; r++) {
        const PanelRow& p = PANEL_ROWS[r];
        const char* label = kPanelLabels[r];
        std::string href;
        if (p.document) {
            href = PageHref(p.document, 1, &why);
        } else if (HIT_HELP + r == HIT_BACK) {
            href = "javascript:history.back()";
        } else {
            href = "index.html";
        }
        if (HIT_HELP + r != HIT_CORNER) {
            if (href.empty())
                parts->nav += "<span class=\"missing\">" + std::string(label) + "</span>\n";
            else
                parts->nav += "<a href=\"" + href + "\">" + label + "</a>\n";
        }
        if (href.empty()) continue;
        panel.push_back("<a class=\"panel\" style=\"" + BoxStyle(PanelBox(p.x1, p.y1, p.x2, p.y2)) + "\" href=\"" +
                        href + "\" title=\"" + label + "\" aria-label=\"" + label + "\"></a>\n");
    }
    for (size_t k = panel.size(); k-- > 0;) parts->overlay += panel[k];
}

void Exporter::WritePage(Doc* doc, const ExportPage& page, int* font, bool drawn) {
    const std::string where = doc->name + " page " + std::to_string(page.number);
    const std::string counter = std::to_string(page.number) + "/" + std::to_string(doc->parsed.pageCount);
    const std::string title = HtmlEscape(doc->title);
    std::string why;
    std::string prev = PageHref(doc->name, page.number - 1, &why);
    std::string next = PageHref(doc->name, page.number + 1, &why);

    // Empty space: the left half turns back, the right half forward.
    PageParts parts;
    if (!prev.empty())
        parts.overlay += "<a class=\"turn\" style=\"" + BoxStyle({0, 0, RIGHT_HALF_START, kScreenH}) + "\" href=\"" +
                         prev + "\" title=\"previous page\" aria-label=\"previous page\"></a>\n";
    if (!next.empty())
        parts.overlay += "<a class=\"turn\" style=\"" +
                         BoxStyle({RIGHT_HALF_START, 0, kScreenW - RIGHT_HALF_START, kScreenH}) + "\" href=\"" + next +
                         "\" title=\"next page\" aria-label=\"next page\"></a>\n";

    // Earlier links win where they overlap, so they are written last.
    std::vector<std::string> anchors;
    TextLayout layout;
    for (int f = 0; f < 5; f++) layout.widths[f] = ByteView(widths_[f].data(), widths_[f].size());
    LinkParts(*doc, page, &parts, &anchors, &layout);
    PageText text = DecodePageText(ByteView(doc->bytes.data(), doc->bytes.size()), page.textOffset, *font, codePage_, &layout);
    if (text.cut)
        Note(where + ": the text runs past " + std::to_string(PAGE_TEXT_MOST_BYTES) +
             " bytes, more than a page can show; the rest is left out");
    else if (!text.ended)
        Note(where + ": the text has no end code");
    *font = text.endFont;
    for (size_t k = anchors.size(); k-- > 0;) parts.overlay += anchors[k];
    PanelParts(&parts);

    std::string html;
    html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + title + " " + counter + "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n";
    html += "<body data-prev=\"" + prev + "\" data-next=\"" + next + "\">\n<nav>\n<a href=\"index.html\">Index</a>\n";
    html += prev.empty() ? "<span class=\"missing\">Previous</span>\n" : "<a href=\"" + prev + "\" rel=\"prev\">Previous</a>\n";
    html += next.empty() ? "<span class=\"missing\">Next</span>\n" : "<a href=\"" + next + "\" rel=\"next\">Next</a>\n";
    if (live_) parts.nav += "<a href=\"" + LiveHref(PageFileName(doc->base, page.number)) + "\" class=\"live\">Read it live</a>\n";
    html += parts.nav + "</nav>\n";
    html += "<header><h1>" + title + "</h1><p class=\"counter\">" + counter + "</p></header>\n";
    html += "<div class=\"screen\">\n<img src=\"img/" + doc->base + "-" + std::to_string(page.number) +
            ".png\" width=\"640\" height=\"480\" alt=\"" + title + ", page " + counter + "\">\n" + parts.overlay +
            "</div>\n";
    if (!drawn) html += "<p class=\"missing\">A picture of this page is not in the issue.</p>\n";
    html += "<div class=\"text\">" + text.html + "</div>\n";
    if (!parts.linkList.empty()) html += "<ul class=\"links\">\n" + parts.linkList + "</ul>\n";
    html += parts.audio;
    html += "<script src=\"site.js\"></script>\n</body>\n</html>\n";
    if (!WriteText(out_ / PageFileName(doc->base, page.number), html)) failed_ = true;
    pagesWritten_++;
}

void Exporter::WriteIndex() {
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    std::string issueTitle = "Issue";
    if (Doc* menu = FindDoc(kMainMenu); menu && menu->valid && !menu->title.empty()) issueTitle = menu->title;
    html += "<title>" + HtmlEscape(issueTitle) + "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
    html += "<h1>" + HtmlEscape(issueTitle) + "</h1>\n";
    if (live_) html += "<p><a href=\"" + LiveHref("index.html") + "\" class=\"live\">Read it live</a></p>\n";
    html += "<ol class=\"documents\">\n";
    for (const Doc& d : docs_) {
        if (!d.valid || d.parsed.pages.empty()) continue;
        std::string title = d.title.empty() ? d.name : d.title;
        html += "<li><a href=\"" + PageFileName(d.base, d.parsed.pages.front().number) + "\">" + HtmlEscape(title) +
                "</a> <span class=\"name\">" + HtmlEscape(d.name) + ", " + std::to_string(d.parsed.pages.size()) +
                (d.parsed.pages.size() == 1 ? " page" : " pages") + "</span>";
        // Every page, so that pages no link or page turn leads to are reached as well.
        if (d.parsed.pages.size() > 1) {
            html += "<span class=\"pages\">";
            for (const ExportPage& p : d.parsed.pages)
                html += " <a href=\"" + PageFileName(d.base, p.number) + "\">" + std::to_string(p.number) + "</a>";
            html += "</span>";
        }
        html += "</li>\n";
    }
    html += "</ol>\n";
    for (const Module& m : modules_) {
        if (!m.ok) continue;
        if (Lower(m.name) != FIRST_MODULE && Lower(m.name) != SECOND_MODULE) continue;
        html += "<figure class=\"tune\"><figcaption>" + HtmlEscape(m.name) + "</figcaption><audio id=\"audio-" +
                moduleNames_.Base(m.name) + "\" controls loop preload=\"none\" src=\"" + m.file + "\"></audio></figure>\n";
    }
    if (!notes_.empty()) {
        html += "<details class=\"report\"><summary>Export report</summary>\n<ul>\n";
        for (const std::string& n : notes_) html += "<li>" + HtmlEscape(n) + "</li>\n";
        html += "</ul>\n</details>\n";
    }
    html += "</body>\n</html>\n";
    if (!WriteText(out_ / "index.html", html)) failed_ = true;
}

void Exporter::WriteStyle() {
    const char* css =
        "body { background: #101018; color: #d8d8e0; font-family: sans-serif; margin: 1em auto; max-width: 1280px; padding: 0 0.5em; }\n"
        "a { color: #8cc8ff; }\n"
        "nav { display: flex; flex-wrap: wrap; gap: 1em; margin-bottom: 0.5em; }\n"
        ".missing { color: #808088; }\n"
        "header { display: flex; justify-content: space-between; align-items: baseline; }\n"
        "header h1 { font-size: 1.3em; margin: 0.2em 0; }\n"
        ".screen { position: relative; width: 100%; aspect-ratio: 4 / 3; }\n"
        ".screen img { display: block; width: 100%; height: 100%; image-rendering: pixelated; }\n"
        ".screen a { position: absolute; display: block; }\n"
        ".screen a.link:hover, .screen a.link:focus { outline: 2px solid #ffd040; }\n"
        ".screen a.panel:hover, .screen a.panel:focus { outline: 1px dotted #ffd040; }\n"
        ".text { white-space: pre-wrap; line-height: 1.35; margin: 1em 0; }\n"
        ".f2 { font-weight: bold; } .f3 { font-style: italic; } .f4 { color: #ffd040; } .f5 { color: #80e080; }\n"
        ".name, .pages { color: #808088; font-size: 0.9em; }\n"
        "figure.tune { margin: 0.5em 0; }\n";
    // Arrow keys turn pages as in the reader; module links play their audio on the page.
    const char* js =
        "document.addEventListener('keydown', function (e) {\n"
        "  var to = (e.key === 'ArrowLeft' || e.key === 'ArrowUp') ? document.body.dataset.prev :\n"
        "           (e.key === 'ArrowRight' || e.key === 'ArrowDown') ? document.body.dataset.next : '';\n"
        "  if (to) { e.preventDefault(); location.href = to; }\n"
        "});\n"
        "function stopAll() { document.querySelectorAll('audio').forEach(function (a) { a.pause(); }); }\n"
        "document.querySelectorAll('a[data-audio]').forEach(function (a) {\n"
        "  a.addEventListener('click', function (e) {\n"
        "    var player = document.getElementById(a.dataset.audio);\n"
        "    if (!player) return;\n"
        "    e.preventDefault(); stopAll(); player.currentTime = 0; player.play();\n"
        "  });\n"
        "});\n"
        "document.querySelectorAll('a[data-silence]').forEach(function (a) {\n"
        "  a.addEventListener('click', function (e) { e.preventDefault(); stopAll(); });\n"
        "});\n";
    if (!WriteText(out_ / "style.css", css) || !WriteText(out_ / "site.js", js)) failed_ = true;
}

bool Exporter::WriteText(const fs::path& path, const std::string& text) {
    std::string why;
    if (!WriteOutput(path.string(), text, &why)) {
        Note("cannot write " + path.string() + ": " + why);
        return false;
    }
    written_ += text.size();
    return true;
}

// The code page the text is read in: --codepage, else the issue's codepage.txt, else 437.
bool Exporter::LoadCodePage() {
    std::string name = settings_.codepage, error;
    std::vector<uint8_t> entry;
    if (name.empty() && Fetch(CODEPAGE_ENTRY, &entry)) {
        if (!ParseCodePageEntry(entry, &name, &error))
            return ToolError("export", "%s: %s", CODEPAGE_ENTRY, error.c_str()) == 0;
    }
    if (name.empty()) name = DEFAULT_CODEPAGE;
    if (!codePage_.Load(name, &error)) return ToolError("export", "%s", error.c_str()) == 0;
    return true;
}

// Fonts and documents that jqtool marked with another code page show other letters here too.
void Exporter::NoteMarks() {
    auto check = [&](const std::string& who, const char* verb, const std::vector<uint8_t>& bytes, size_t after) {
        std::string name;
        if (MarkedOther(bytes.data(), bytes.size(), after, codePage_, &name))
            Note(who + ": " + verb + " code page " + name + ", but its text is read as " + codePage_.Name() +
                 (settings_.codepage.empty() ? " (the issue's codepage.txt, else 437; --codepage to choose)" : "") +
                 ": letters outside ASCII come out as others");
    };
    for (int f = 0; f < FONT_COUNT; f++) check(FONT_WIDTH_NAMES[f], "made for", widths_[f], FONT_CELLS);
    for (const Doc& d : docs_)
        if (d.valid) check(d.name, "written in", d.bytes, 0);
}

// Documents the issue holds that nothing reaches are not exported: say so.
void Exporter::NoteUnreached() {
    for (const std::string& name : names_) {
        std::string lower = Lower(name);
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jqa") == 0 && !FindDoc(name))
            Note(name + ": no link or panel button reaches it; not exported");
    }
}

void Exporter::Written(const fs::path& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    if (!ec) written_ += size;
}

int Exporter::Run() {
    if (!LoadCodePage()) return 1;
    for (int f = 0; f < FONT_COUNT; f++)
        for (const char* name : {FONT_GLYPH_NAMES[f], FONT_WIDTH_NAMES[f]})
            if (!Exists(name)) return ToolError("export", "the issue does not hold %s", name);
    if (!Exists(kMainMenu)) return ToolError("export", "the issue does not hold %s", kMainMenu);

    {
        std::vector<uint8_t> bytes;
        ExportDocument menu;
        std::string error;
        Fetch(kMainMenu, &bytes);
        if (!ReadExportDocument(ByteView(bytes.data(), bytes.size()), &menu, &error))
            return ToolError("export", "%s is not a document (%s)", kMainMenu, error.c_str());
    }
    Crawl();
    NoteUnreached();
    LoadPanel();
    RenderAudio();
    for (int f = 0; f < FONT_COUNT; f++) Fetch(FONT_WIDTH_NAMES[f], &widths_[f]);
    NoteMarks();

    std::string why;
    if (!HostMakeFolder((out_ / "img").string(), &why))
        return ToolError("export", "%s: %s", (out_ / "img").string().c_str(), why.c_str());
    CDocument viewer;
    viewer.LoadFonts(resource_);
    for (Doc& d : docs_) {
        if (!d.valid) continue;
        if (progress_)
            std::printf("export: %-12s  %zu page%s  %s\n", PrintableName(d.name).c_str(), d.parsed.pages.size(),
                        d.parsed.pages.size() == 1 ? "" : "s", d.title.c_str()),
                std::fflush(stdout);
        // Each document is read from its first page on, in font 1, as page turning would.
        int font = 1;
        for (const ExportPage& page : d.parsed.pages) {
            if (Full()) break;
            viewer.currentFont = viewer.fonts[font - 1];
            std::string image = (out_ / "img" / (d.base + "-" + std::to_string(page.number) + ".png")).string();
            bool drawn = RenderPage(&viewer, &d, page, font, image);
            WritePage(&d, page, &font, drawn);
        }
    }
    viewer.ReleaseFonts();
    if (Full()) {
        Note("the site passed " + std::to_string(kMostSiteBytes) + " bytes; export stopped there");
        failed_ = true;
    }
    WriteIndex();
    WriteStyle();
    // Always written, empty when there is nothing to note: it replaces an earlier export's.
    std::string report;
    for (const std::string& n : notes_) report += n + "\n";
    if (!WriteText(out_ / "report.txt", report)) failed_ = true;
    int documents = 0;
    for (const Doc& d : docs_) documents += d.valid;
    int tunes = 0;
    for (const Module& m : modules_) tunes += m.ok;
    if (!settings_.quiet)
        std::printf("export: %d document%s, %d page%s, %d module%s (%.0f s of audio), %zu note%s -> %s\n",
                    documents, documents == 1 ? "" : "s", pagesWritten_, pagesWritten_ == 1 ? "" : "s", tunes,
                    tunes == 1 ? "" : "s", audioSeconds_, notes_.size(), notes_.size() == 1 ? "" : "s",
                    out_.string().c_str());
    if (failed_) return ToolError("export", "some files could not be written");
    return 0;
}

// Every name the issue holds: the archive's entries, or the folder's files.
std::vector<std::string> IssueNames(const fs::path& source, bool folder) {
    std::vector<std::string> names;
    std::error_code ec;
    if (folder) {
        for (const fs::directory_entry& e : fs::directory_iterator(source, ec))
            if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
        return names;
    }
    HostArchive archive;
    std::string why;
    if (archive.Read(source.string(), &why) == HostArchive::READ)
        for (const ArchiveEntry& entry : archive.directory) names.push_back(EntryName(entry));
    return names;
}

}  // namespace

int CmdExport(int argc, char** argv) {
    ExportOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--codepage") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--codepage needs a name");
            options.codepage = argv[++i];
        } else if (std::strcmp(argv[i], "--audio-seconds") == 0) {
            char* end = nullptr;
            if (i + 1 >= argc || (options.audioSeconds = std::strtod(argv[++i], &end), *end != 0) ||
                !(options.audioSeconds >= 0 && options.audioSeconds <= 86400))
                return ToolError("export", "--audio-seconds needs a number of seconds from 0 (no limit) to 86400");
        } else if (std::strcmp(argv[i], "--live") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--live needs the web build's site (build-web/site)");
            options.live = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return ToolError("export", "unknown option %s (jqtool export --help)", argv[i]);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) return ToolError("export", "needs SOURCE DIR (jqtool export --help)");
    options.progress = isatty(1) != 0;
    return ExportIssue(positional[0], positional[1], options);
}

int ExportIssue(const std::string& sourcePath, const std::string& outPath, const ExportOptions& options) {
    std::string error;
    if (!options.live.empty() && !CheckLiveReader(options.live, &error)) return ToolError("export", "%s", error.c_str());
    std::error_code ec;
    fs::path source = fs::absolute(sourcePath, ec);
    bool folder = fs::is_directory(source, ec);
    if (!folder && !fs::is_regular_file(source, ec)) return ToolError("export", "cannot read %s", sourcePath.c_str());
    fs::path out = fs::absolute(outPath, ec).lexically_normal();
    if (fs::exists(out, ec) && !fs::is_directory(out, ec))
        return ToolError("export", "%s exists and is not a folder", outPath.c_str());
    fs::create_directories(out, ec);
    if (ec) return ToolError("export", "cannot make %s: %s", outPath.c_str(), ec.message().c_str());

    IssueMachine machine(source, folder);
    int status = 0;
    {
        CResource resource;
        if (!resource.Open(machine.ArchiveName())) {
            status = ToolError("export", "%s is not an archive", sourcePath.c_str());
        } else {
            Exporter exporter(&resource, options, IssueNames(source, folder), out);
            status = exporter.Run();
        }
        resource.Close();
    }
    if (status == 0 && !options.live.empty() && !WriteLiveReader(options.live, source, folder, out, &error))
        status = ToolError("export", "%s", error.c_str());
    return status;
}
