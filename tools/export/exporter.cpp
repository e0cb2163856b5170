// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/exporter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "app/screen.h"
#include "format/byte_view.h"
#include "format/page_text.h"
#include "format/picture.h"
#include "tools/archive/host_archive.h"
#include "tools/check/kit_module.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"
#include "tools/export/export_audio.h"
#include "tools/export/export_live.h"
#include "tools/export/export_site.h"
#include "tools/export/export_text.h"
#include "tools/export/font_looks.h"
#include "tools/export/page_reflow.h"
#include "tools/export/screen_picture.h"
#include "tools/export/search_index.h"
#include "tools/export/site_assets.h"
#include "tools/export/site_files.h"
#include "tools/export/site_page.h"
#include "tools/export/web_settings.h"
#include "tools/export/work_queue.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/png_io.h"
#include "viewer/document.h"

namespace fs = std::filesystem;

namespace {

// The most the site may hold: far above any real issue (a page is some 100 KB), and a bound on
// what documents whose pages all share one huge record could make export write.
constexpr uint64_t kMostSiteBytes = uint64_t(1) << 30;
const char* const kMainMenu = MAIN_MENU;
// Where the screen shows nothing: the dark of a monitor.
const Rgb kDark = {0x10, 0x10, 0x18};
// The side of the site's icon, in pixels.
constexpr int kIconSize = 32;

// The panel's rows as the site names them, in hit-code order; the hidden corner has no word.
const WebWord kPanelWords[PANEL_ROW_COUNT] = {WORD_HELP, WORD_MUSIC, WORD_MENU, WORD_BACK, WORD_EXIT, WORD_COUNT};
// These labels go into the notes only, as in "panel button Help"; what the site shows for a row
// comes from kPanelWords through web_.
const char* const kPanelLabels[PANEL_ROW_COUNT] = {"Help", "Music", "Menu", "Back", "Exit", "Corner"};

// One document the crawl met. It stays in docs_ with valid false when its bytes do not parse, so
// that later links to it find it and neither read it nor note it again. images_ and the map of
// drawn pages in Run use the addresses of parsed.pages elements as keys, so that vector must not
// change once the crawl is over.
struct Doc {
    std::string name;        // as first named
    std::string base;
    bool valid = false;
    ExportDocument parsed;
    std::vector<uint8_t> bytes;
    std::string title;       // UTF-8
    std::string parent;      // the page whose link first led here: where Back goes without the script
    // ReadText only raises this value, so 632 is the least it can be.
    int32_t right = 632;     // the right margin its lines were wrapped at
    // Runs parallel to parsed.pages: fonts[k] belongs to pages[k], which is not page k + 1 when
    // the page table lacks a page.
    std::vector<int> fonts;  // the font each page starts in, read from the first page on
};

// A tune some link or the reader itself names. It starts with ok false and no file; the end of
// Crawl fills both in once the bytes have been looked at, and StartAudio takes ok back when there
// is no folder to write to.
struct Module {
    std::string name;
    std::string file;        // "audio/x.ogg"
    bool ok = false;         // the reader's kit plays it: it is exported
};

// Where a link of a page leads on the site.
struct Target {
    std::string href;        // empty: nowhere on the site
    // Starts with a space when not empty, because it is written straight after the closing quote
    // of href.
    std::string extra;       // more attributes of its anchor
    std::string label;       // what it is, in words
};

// Rounds to whole seconds, so 89.6 gives "90 s". Crawl also mixes the result into the content name
// of a tune, so a change of format renames the audio files.
std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f s", seconds);
    return text;
}

// Folds ASCII letters only and leaves bytes above 127 alone, so the result does not hang on the
// locale. Names are compared and used as keys in this form throughout the export.
std::string Lower(const std::string& s) {
    std::string out;
    for (char c : s) out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// A share of the whole as a CSS length: 320 of 640 gives "50.0000%".
std::string Percent(int32_t v, int32_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f%%", 100.0 * v / whole);
    return text;
}

// Cuts the box to the screen before it turns it into percentages: x -10 with w 30 keeps columns 0
// to 19, so left is 0 and the width 20 of 640, "3.1250%". A box wholly off the screen would come
// out with a width or height of 0 or less, which is why WritePage asks BoxOnScreen about a link
// first.
std::string BoxStyle(const ScreenBox& b) {
    int32_t x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
    int32_t x1 = int32_t(std::min<int64_t>(int64_t(b.x) + b.w, SCREEN_WIDTH));
    int32_t y1 = int32_t(std::min<int64_t>(int64_t(b.y) + b.h, SCREEN_HEIGHT));
    return "left:" + Percent(x0, SCREEN_WIDTH) + ";top:" + Percent(y0, SCREEN_HEIGHT) + ";width:" +
           Percent(x1 - x0, SCREEN_WIDTH) + ";height:" + Percent(y1 - y0, SCREEN_HEIGHT);
}

// True when at least one pixel of the box lies on the screen. The far edges are summed in 64 bits
// because link coordinates come from the document and can be near the ends of the 32-bit range.
bool BoxOnScreen(const ScreenBox& b) {
    return !b.Empty() && b.x < SCREEN_WIDTH && b.y < SCREEN_HEIGHT && int64_t(b.x) + b.w > 0 && int64_t(b.y) + b.h > 0;
}

// An anchor over the picture, for the pointer only: its link is reached in the text, the bar or
// the list, once, in reading order.
std::string Overlay(const char* kind, const ScreenBox& box, const std::string& href, const std::string& extra,
                    const std::string& title, int layer) {
    // The title is escaped here, so callers pass it plain; href and extra are written as they
    // come. The layer becomes the z-index, which settles which anchor takes a click where boxes
    // overlap.
    return "<a class=\"" + std::string(kind) + "\" style=\"" + BoxStyle(box) + ";z-index:" + std::to_string(layer) +
           "\" href=\"" + href + "\"" + extra + (title.empty() ? "" : " title=\"" + HtmlEscape(title) + "\"") +
           " tabindex=\"-1\" aria-hidden=\"true\"></a>\n";
}

// One export, driven by Run. Crawl fills docs_ and modules_, the steps after it read them, and
// pages are put together on the calling thread while the workers of queue_ encode and write. A job
// may touch what it captured, written_, which is atomic, and jobErrors_, jobNotes_ and
// audioSeconds_ under jobsMutex_. The rest, with resource_, Note and failed_, belongs to the
// calling thread.
class Exporter {
public:
    // Without settings the assets go to "assets" under the output folder and pages refer to them
    // there. A shared assets folder needs both settings: one says where the files are written, the
    // other how pages reach them.
    Exporter(CResource* resource, const ExportOptions& settings, std::vector<std::string> names, fs::path out)
        : resource_(resource), settings_(settings), names_(std::move(names)), out_(std::move(out)),
          assets_(settings.assets.empty() ? out_ / "assets" : fs::path(settings.assets)),
          assetsHref_(settings.assetsHref.empty() ? "assets/" : settings.assetsHref),
          progress_(settings.progress), live_(!settings.live.empty() || !settings.livePrefix.empty()) {
        // Asset names are appended directly, so the prefix must end in '/'. It is never empty
        // here, since an empty setting was replaced above, so back() has a character to read.
        if (assetsHref_.back() != '/') assetsHref_ += '/';
    }

    int Run();

private:
    bool Exists(const std::string& name);
    bool Fetch(const std::string& name, std::vector<uint8_t>* bytes);
    void Note(const std::string& line);
    bool LoadCodePage();
    void LoadWebSettings();
    void NoteMarks();
    void NoteUnreached();
    bool AddDrafts();
    Doc* FindDoc(const std::string& name);
    Doc* AddDoc(const std::string& name, const std::string& from, const std::string& parent);
    Module* FindModule(const std::string& name);
    Module* AddModule(const std::string& name, const std::string& from);
    void Crawl();
    void StartAudio();
    void LoadPanel();
    void LoadFonts();
    TextLayout Layout(const ExportPage& page, bool targets);
    void ReadText();
    void Style();
    void RenderImage(CDocument* viewer, Doc* doc, const ExportPage& page, int font, bool* drawn);
    void SubmitImage(const std::string& path, Screen screen, bool page);
    std::string PageHref(const std::string& docName, int32_t page, std::string* why);
    Target LinkTarget(const ExportLink& link, std::string* why);
    PageFrame Frame(const std::string& title, const std::string& description, const std::string& page,
                    const std::string& image, const std::string& imageAlt, const std::string& bodyData);
    std::string Nav(const Doc* doc, const ExportPage* page, const std::string& prev, const std::string& next);
    std::string Tune(const Module& m);
    void WritePage(Doc* doc, const ExportPage& page, bool drawn);
    void WriteIndex();
    void WriteAssets();
    void WriteSitemap();
    void IndexSearch();
    bool WriteText(const fs::path& path, const std::string& text);
    void WriteLater(const fs::path& path, std::string text);
    void JobFailed(const std::string& line);
    // Asked between pages, not inside a job. Files still being encoded are not counted yet, so the
    // total can pass the bound by what is under way.
    bool Full() const { return written_ > kMostSiteBytes; }

    CResource* resource_;
    ExportOptions settings_;
    std::vector<std::string> names_;
    CodePage codePage_;
    WebSettings web_;
    fs::path out_, assets_;
    std::string assetsHref_;
    bool progress_;
    bool live_;                           // a link to the live reader on every page
    // Answers of Exists under the lower-cased name, since each answer costs a full load of the
    // resource.
    std::map<std::string, bool> exists_;
    std::deque<Doc> docs_;                // stable addresses, discovery order
    std::deque<Module> modules_;
    SiteNames docNames_, moduleNames_;
    // Filled through Note on the calling thread; shown on the index page as far as it has grown by
    // then, and written whole to report.txt.
    std::vector<std::string> notes_;
    Screen panel_;                        // the screen under the sprites, 0 = dark
    Rgb pageColour_ = kDark;
    std::vector<uint8_t> glyphs_[FONT_COUNT], widths_[FONT_COUNT];
    FontLook looks_[FONT_COUNT];
    // ReadText sets the roles for the whole issue. The right margin differs between documents, so
    // WritePage sets it in a copy.
    ReflowStyle reflow_;
    std::string style_, issueId_, stylesheet_, script_, icon_;
    bool cover_ = false;                  // img/cover.png: the intro's cover, for the index
    std::string coverFile_ = "img/cover.png";
    // RenderImage fills this and WritePage reads it, so a page's image has to be submitted before
    // its HTML is made.
    std::map<const ExportPage*, std::string> images_;   // each page's image, "img/x-1.png"
    bool searched_ = false;               // the search index is made
    std::vector<std::string> sitemap_;    // the pages, for sitemap.xml
    // The page picture drawn last, and what it was drawn from: pages that share a record and
    // start in the same font show the same picture, so only their counters are drawn again.
    struct Drawn {
        // These three together are the key. Another document, record or starting font makes
        // RenderImage draw the page anew.
        const Doc* doc = nullptr;
        int32_t record = -1;
        int font = 0;
        std::vector<uint16_t> pixels;
    } lastPage_;
    std::unique_ptr<WorkQueue> queue_;
    std::mutex jobsMutex_;
    std::vector<std::string> jobErrors_, jobNotes_;   // what the workers met: failures, and notes
    int pagesWritten_ = 0;
    // Both the workers and the calling thread add to this, and Full reads it while jobs run, hence
    // the atomic.
    std::atomic<uint64_t> written_{0};    // bytes of the files written
    double audioSeconds_ = 0;
    bool failed_ = false;
};

// Looks for a resource by loading it, the archive first and then the directory, and frees it at
// once. The answer is cached under the lower-cased name, so asking for the same name again, in
// whatever case, costs no load.
bool Exporter::Exists(const std::string& name) {
    std::string key = Lower(name);
    auto found = exists_.find(key);
    if (found != exists_.end()) return found->second;
    bool ok = false;
    // An empty name or one of more than 12 characters is answered with false without asking the
    // resource; Fetch keeps the same limit, so the two agree on what exists.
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

// Copies a resource into bytes, searching in the same order as Exists. The vector is cleared
// first, so a failed call leaves it empty, and callers that ignore the result, such as LoadFonts,
// work on with no bytes. A resource of length 0 counts as found.
bool Exporter::Fetch(const std::string& name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (name.empty() || name.size() > 12) return false;
    int32_t length = 0;
    uint8_t* data = resource_->LoadFromArchive(name.c_str(), &length);
    if (!data) data = resource_->LoadFromDirectory(name.c_str(), &length);
    if (!data) return false;
    if (length > 0) bytes->assign(data, data + length);
    // The loader hands over a buffer this side has to release with free, once its bytes are
    // copied.
    std::free(data);
    return true;
}

// Names come from the issue: what is not printable ASCII is shown as \xNN, so that no terminal
// escape reaches standard error or report.txt.
void Exporter::Note(const std::string& line) {
    // Takes no lock, so it is for the calling thread only; a worker leaves its message in
    // jobErrors_ or jobNotes_, and Run passes it on here after waiting.
    notes_.push_back(PrintableName(line));
    std::fprintf(stderr, "jqtool export: %s\n", notes_.back().c_str());
}

// Collects a failure from a worker. Run sorts the lines after the last wait, notes them and lets
// the export end in an error.
void Exporter::JobFailed(const std::string& line) {
    std::lock_guard<std::mutex> lock(jobsMutex_);
    jobErrors_.push_back(line);
}

// Finds a document by name without regard to case. It returns those that failed to parse too, so
// callers check valid before they use parsed.
Doc* Exporter::FindDoc(const std::string& name) {
    for (Doc& d : docs_)
        if (Lower(d.name) == Lower(name)) return &d;
    return nullptr;
}

// A document to export, when SOURCE holds it; nullptr (and a note) otherwise.
Doc* Exporter::AddDoc(const std::string& name, const std::string& from, const std::string& parent) {
    // A name met before adds nothing and notes nothing, and the parent of the first call stays. A
    // name the issue lacks is not stored, so each link to it gets a note of its own with its place
    // in it.
    if (Doc* d = FindDoc(name)) return d->valid ? d : nullptr;
    if (!Exists(name)) {
        // The main menu and the drafts come with an empty from, and then nothing is noted.
        if (!from.empty()) Note(from + ": " + name + " is not in the issue; shown as plain text");
        return nullptr;
    }
    // The entry is made before the bytes are parsed, so a resource that is no document is
    // remembered as well. Growing a deque at its end leaves references to the other documents
    // good, which Crawl relies on while it walks a document's pages.
    Doc& d = docs_.emplace_back();
    d.name = name;
    d.base = docNames_.Base(name);
    d.parent = parent;
    std::string error;
    Fetch(name, &d.bytes);
    if (!ReadExportDocument(ByteView(d.bytes.data(), d.bytes.size()), &d.parsed, &error)) {
        Note(name + ": not a document (" + error + "); links to it shown as plain text");
        return nullptr;
    }
    d.valid = true;
    // Needs the code page, so LoadCodePage has to come before the crawl.
    d.title = codePage_.Decode(d.parsed.title.data(), d.parsed.title.size(), false);
    if (!d.parsed.missingPages.empty()) {
        // Runs of missing pages as ranges: "3, 7-9".
        std::string list;
        const std::vector<int32_t>& m = d.parsed.missingPages;
        // Each turn takes one run. For 3, 7, 8, 9 the first turn stops at once and gives "3"; the
        // second moves end on from 7 to 9 and gives "7-9"; then k is 4 and the loop ends.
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

Module* Exporter::FindModule(const std::string& name) {
    for (Module& m : modules_)
        if (Lower(m.name) == Lower(name)) return &m;
    return nullptr;
}

// Checks only that the resource is there. Whether the reader can play it is settled at the end of
// Crawl, so a module returned here may still end up without audio.
Module* Exporter::AddModule(const std::string& name, const std::string& from) {
    if (Module* m = FindModule(name)) return m;
    if (!Exists(name)) {
        Note(from + ": module " + name + " is not in the issue; shown as plain text");
        return nullptr;
    }
    Module& m = modules_.emplace_back();
    m.name = name;
    return &m;
}

// Breadth first from the main menu through the links; the panel's documents after that; with
// drafts, then the documents nothing reached, and what they lead to.
void Exporter::Crawl() {
    // Added first, so the main menu heads docs_ and with it the index page, which lists documents
    // in discovery order.
    AddDoc(kMainMenu, "", "");
    for (int r = 0; r < PANEL_ROW_COUNT; r++)
        if (PANEL_ROWS[r].document) AddDoc(PANEL_ROWS[r].document, std::string("panel button ") + kPanelLabels[r], "");
    // docs_ grows while it is scanned, so the loop goes by index and asks for the size each time.
    // AddDrafts runs only when the list is used up, and answers true only when it added something,
    // so its documents are scanned too and the loop still ends.
    for (size_t k = 0; k < docs_.size() || (settings_.drafts && AddDrafts()); k++) {
        if (!docs_[k].valid) continue;
        // The loop holds references into docs_[k] while AddDoc appends to docs_. That works
        // because docs_ is a deque; appending to a vector could move the documents and leave page
        // dangling.
        for (const ExportPage& page : docs_[k].parsed.pages) {
            std::string where = docs_[k].name + " page " + std::to_string(page.number);
            if (!page.complete) Note(where + ": the picture or link list runs past the end of the document");
            if (page.pictureCount > size_t(DOC_PICTURES))
                Note(where + ": " + std::to_string(page.pictureCount) + " pictures; the reader draws the first " +
                     std::to_string(DOC_PICTURES));
            if (page.linkCount > size_t(EXPORT_MAX_LINKS))
                Note(where + ": " + std::to_string(page.linkCount) + " links; the reader keeps the first 40");
            // Only the links the reader keeps count, so a document named by a later one alone is
            // not reached from here.
            for (size_t l = 0; l < page.links.size() && l < size_t(EXPORT_MAX_LINKS); l++) {
                const ExportLink& link = page.links[l];
                std::string from = where + " link " + std::to_string(l + 1);
                // Page 0 marks a music module. SILENCE stands for stopping the music, so there is
                // no resource to look for.
                if (link.page == 0) {
                    if (link.name != SILENCE) AddModule(link.name, from);
                } else {
                    // The file name of this page becomes the parent of a document met for the
                    // first time, which is where its Back link goes.
                    AddDoc(link.name, from, PageFileName(docs_[k].base, page.number));
                }
            }
        }
    }
    // The reader's own tunes (at start and on F1, F2) too.
    for (const char* own : {FIRST_MODULE, SECOND_MODULE})
        if (!FindModule(own)) AddModule(own, "the reader's own tune");
    // With the list of tunes complete, each one is read once and put to the reader's kit. One it
    // refuses keeps ok false, which later turns links to it into plain text and leaves it out of
    // the audio jobs and the tune lists.
    for (Module& m : modules_) {
        std::vector<uint8_t> bytes;
        Fetch(m.name, &bytes);
        std::string refusal = KitRefusal(bytes.data(), bytes.size());
        if (!refusal.empty()) {   // the reader plays nothing of it: neither does the site
            Note("module " + m.name + ": " + refusal + " in the reader; no audio, links to it shown as plain text");
            continue;
        }
        m.ok = true;
        m.file = "audio/" + moduleNames_.Base(m.name) + ".ogg";
        // The name is made from the module's bytes and the length limit, since the same module cut
        // at another length is another audio file and must not share a name with the first.
        if (settings_.contentNames)
            m.file = "audio/" + ContentName(moduleNames_.Base(m.name), ".ogg",
                                            std::string(bytes.begin(), bytes.end()) + FormatSeconds(settings_.audioSeconds));
    }
}

// The tunes, each encoded by a worker while the pages are drawn.
void Exporter::StartAudio() {
    // Starts the encoding early so that it runs while pictures are drawn. It must come after
    // Crawl, which settles ok and file.
    std::string why;
    bool any = false;
    for (const Module& m : modules_) any = any || m.ok;
    // The folder is made only when there is a tune to put in it. Without it ok is cleared for all
    // modules; pages are written later, so their links to tunes become plain text instead of
    // pointing at files that do not exist.
    if (any && !HostMakeFolder((out_ / "audio").string(), &why)) {
        Note("cannot write " + (out_ / "audio").string() + ": " + why + "; no audio");
        failed_ = true;
        for (Module& m : modules_) m.ok = false;
        return;
    }
    for (Module& m : modules_) {
        if (!m.ok) continue;
        const fs::path path = out_ / m.file;
        std::error_code ec;
        // A file kept from an earlier export still counts towards the size of the site.
        if (settings_.keepAudio && fs::is_regular_file(path, ec)) {
            written_ += fs::file_size(path, ec);
            continue;
        }
        if (progress_) std::printf("export: %-12s  audio\n", PrintableName(m.name).c_str()), std::fflush(stdout);
        // The job runs after this turn of the loop is over, so it shares ownership of the bytes
        // and captures copies of the name, path and limit. The module is fetched here because the
        // jobs stay away from resource_.
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        Fetch(m.name, bytes.get());
        const std::string name = m.name;
        const double limit = settings_.audioSeconds;
        queue_->Add([this, bytes, name, path, limit] {
            ExportAudioResult result;
            std::string error;
            if (!ExportModuleAudio(bytes->data(), bytes->size(), path.string(), limit, &result, &error)) {
                JobFailed("module " + name + ": " + error);
                return;
            }
            std::error_code ec;
            written_ += fs::file_size(path, ec);
            // Taken only after the encoding, so that workers encode side by side and hold the lock
            // just for the totals and the note.
            std::lock_guard<std::mutex> lock(jobsMutex_);
            audioSeconds_ += result.seconds;
            // The note gives the full length only when the encoder reports one above 0, as in "cut
            // at 60 s of 185 s"; otherwise it says "a longer tune".
            if (result.cut)
                jobNotes_.push_back("module " + name + ": cut at " + FormatSeconds(limit) + " of " +
                                    (result.moduleSeconds > 0 ? FormatSeconds(result.moduleSeconds)
                                                              : std::string("a longer tune")) +
                                    " (--audio-seconds)");
        });
    }
}

// The panel as the reader centres it on the screen; a dark screen when the issue has none.
void Exporter::LoadPanel() {
    // Starting from a blank screen leaves something to draw on when the panel is missing or is not
    // a picture; both are noted and the export goes on.
    panel_ = BlankScreen();
    std::vector<uint8_t> bytes;
    if (!Fetch(PANEL_PICTURE, &bytes)) {
        Note(std::string(PANEL_PICTURE) + " is not in the issue; pages shown on a dark background");
    } else if (!DrawPictureCentred(&panel_, ByteView(bytes.data(), bytes.size()))) {
        Note(std::string(PANEL_PICTURE) + " is not a picture; pages shown on a dark background");
    }
    // LoadFonts and Style read this colour, so the panel has to be loaded before them.
    pageColour_ = PageColour(panel_, kDark);
}

void Exporter::LoadFonts() {
    // Arrays of fonts count from 0 and font numbers in the text from 1, so font 1 is at index 0.
    for (int f = 0; f < FONT_COUNT; f++) {
        Fetch(FONT_GLYPH_NAMES[f], &glyphs_[f]);
        Fetch(FONT_WIDTH_NAMES[f], &widths_[f]);
        looks_[f] = ReadFontLook(ByteView(glyphs_[f].data(), glyphs_[f].size()),
                                 ByteView(widths_[f].data(), widths_[f].size()), pageColour_);
    }
}

// Where a page's characters land, and its links: one per link record, its box on the page
// picture (empty when it holds none); with `targets`, each with the attributes of its anchor when
// it leads anywhere on the site.
TextLayout Exporter::Layout(const ExportPage& page, bool targets) {
    TextLayout layout;
    for (int f = 0; f < FONT_COUNT; f++) layout.widths[f] = ByteView(widths_[f].data(), widths_[f].size());
    std::string why;
    // One entry is added for each link record, even one with an empty box, so that the link index
    // of a glyph is also the index into page.links. WritePage depends on that when it decides
    // which links go in the list.
    for (size_t l = 0; l < page.links.size() && l < size_t(EXPORT_MAX_LINKS); l++) {
        // For a record 99, 40 to 200, 60 the screen box covers columns 100 to 199 and rows 66 to
        // 84. The page picture starts at row 65, so there the rows are 1 to 19: y is 1 and h 19.
        ScreenBox box = PageBox(LinkScreenBox(page.links[l]));
        TextLink link{box.x, box.y, box.w, box.h, ""};
        if (targets) {
            Target t = LinkTarget(page.links[l], &why);
            if (!t.href.empty()) link.attributes = " href=\"" + t.href + "\"" + t.extra;
        }
        // An empty box holds no character, so the text under a dead link decodes as plain text and
        // a later link with an overlapping box can take it, while the entry still keeps its place.
        if (link.attributes.empty() && targets) link.w = link.h = 0;   // nowhere to go: plain text
        layout.links.push_back(link);
    }
    return layout;
}

// Each document's text read once, from its first page on in font 1, as page turning would: the
// font each page starts in, the margin its lines were wrapped at, and how the fonts are used,
// which gives them their roles.
void Exporter::ReadText() {
    // Counts the use of fonts over all documents together, so the roles hold for the whole issue
    // and not for one document.
    FontUse use[FONT_COUNT];
    for (Doc& d : docs_) {
        if (!d.valid) continue;
        // Each document starts in font 1 and each page in the font the one before it ended with.
        // The pages must therefore be walked in order, and the start fonts are kept for
        // RenderImage and WritePage.
        int font = 1;
        for (const ExportPage& page : d.parsed.pages) {
            d.fonts.push_back(font);
            // Only the boxes of the links are needed here, not where they lead.
            PageText text = DecodePageText(ByteView(d.bytes.data(), d.bytes.size()), page.textOffset, font, codePage_,
                                           Layout(page, false));
            for (const std::vector<TextGlyph>& line : text.lines)
                for (size_t k = line.size(); k-- > 0;)
                    if (!line[k].Space()) {
                        // The end of the last visible character in the line: one at column 630
                        // that moves the pen by 8 gives 638. Spaces at the end are passed over,
                        // since they would push the margin beyond the words.
                        d.right = std::max(d.right, line[k].x + line[k].advance);
                        break;
                    }
            CountFontUse(text, use);
            font = text.endFont;
        }
    }
    AssignFontRoles(looks_, use, reflow_.roles);
}

// The issue's colours: the page's, and each font's ink made readable on it.
void Exporter::Style() {
    // The last font with the body role sets the text colour, and the first with the link role the
    // link colour. With no body role font 1 stands in, and with no link role a fixed blue is used.
    int body = 0, link = -1;
    for (int f = 0; f < FONT_COUNT; f++) {
        if (reflow_.roles[f] == ROLE_BODY) body = f;
        if (reflow_.roles[f] == ROLE_LINK && link < 0) link = f;
    }
    const double readable = 4.5;
    // A font whose look has no ink falls back on the colour given. Either way Readable gets the
    // page colour and the same contrast, so all text colours are held to one measure.
    auto ink = [&](int f, Rgb otherwise) { return Readable(looks_[f].inked ? looks_[f].ink : otherwise, pageColour_, readable); };
    // The page counts as dark when white stands out from it more than black does, which picks the
    // fallback text colour and the colour scheme.
    const bool dark = ContrastRatio(pageColour_, {0, 0, 0}) < ContrastRatio(pageColour_, {255, 255, 255});
    const Rgb text = ink(body, dark ? Rgb{216, 216, 224} : Rgb{24, 24, 32});
    const Rgb linkColour = link >= 0 ? ink(link, {140, 200, 255}) : Readable({140, 200, 255}, pageColour_, readable);
    // Halfway between text and page: a red of 216 over a page red of 16 gives 116. The mix is then
    // put through Readable, since fading a colour towards the page takes contrast away.
    const Rgb dim = Readable({uint8_t((text.r + pageColour_.r) / 2), uint8_t((text.g + pageColour_.g) / 2),
                              uint8_t((text.b + pageColour_.b) / 2)},
                             pageColour_, readable);
    // Frame puts this string into each page, so Style has to run before the first page or the
    // index is made.
    style_ = ":root{color-scheme:" + std::string(dark ? "dark" : "light") + ";--page:" + CssColour(pageColour_) +
             ";--text:" + CssColour(text) + ";--dim:" + CssColour(dim) + ";--link:" + CssColour(linkColour) +
             ";--focus:" + CssColour(linkColour) + "}";
    for (int f = 0; f < FONT_COUNT; f++) {
        style_ += ".f" + std::to_string(f + 1) + "{color:" + CssColour(ink(f, text));
        // Weight is judged against the body font: with a body weight of 10 a font of 14 is bold
        // and one of 12 is not.
        style_ += looks_[f].weight > looks_[body].weight * 1.3 ? ";font-weight:700" : ";font-weight:400";
        if (looks_[f].mono) style_ += ";font-family:ui-monospace,\"DejaVu Sans Mono\",monospace";
        style_ += "}";
    }
}

// The page as the reader shows it, handed to a worker to be laid over the panel and encoded.
void Exporter::RenderImage(CDocument* viewer, Doc* doc, const ExportPage& page, int font, bool* drawn) {
    *drawn = true;
    // The loop does not stop at the first missing picture, so each one gets its note. One is
    // enough to give up the page picture and keep just the panel.
    for (const ExportPicture& p : page.pictures)
        if (!Exists(p.name)) {
            Note(doc->name + " page " + std::to_string(page.number) + ": picture " + p.name +
                 " is not in the issue; the page image shows the panel only");
            *drawn = false;
        }
    // A copy, since panel_ is the ground for the other pages too.
    Screen screen = panel_;
    if (*drawn) {
        uint16_t* pixels = PicturePixels(viewer->pagePicture);
        const size_t count = size_t(PAGE_WIDTH) * PAGE_HEIGHT;
        // Many page numbers can lead to one record. For those the kept pixels are put back into
        // the viewer and only the number and its counter are renewed; the title picture is still
        // right, as the document is the same.
        if (lastPage_.doc == doc && lastPage_.record == page.record && lastPage_.font == font) {
            std::copy(lastPage_.pixels.begin(), lastPage_.pixels.end(), pixels);
            viewer->currentPage = page.number;
            viewer->DrawPageCounter();
        } else {
            viewer->Open(doc->name.c_str(), page.number, 0);
            // The pixels are copied because the viewer draws the next page into the same picture.
            lastPage_ = {doc, page.record, font, std::vector<uint16_t>(pixels, pixels + count)};
        }
        struct Layer {
            const Picture* picture;
            ScreenPlace at;
        } layers[] = {{viewer->pagePicture, PAGE_PLACE}, {viewer->titlePicture, TITLE_PLACE},
                      {viewer->counterPicture, COUNTER_PLACE}};
        // Laid over the panel in this order, so the counter would cover the title and the title
        // the page where they meet. The loops cut each picture at the right and bottom edges of
        // the screen.
        for (const Layer& l : layers) {
            const uint16_t* px = PicturePixels(l.picture);
            for (int y = 0; y < l.picture->height && l.at.y + y < SCREEN_HEIGHT; y++)
                for (int x = 0; x < l.picture->width && l.at.x + x < SCREEN_WIDTH; x++) {
                    uint16_t v = px[size_t(y) * l.picture->width + x];
                    // A pixel of 0 is left out, so the panel shows through there.
                    if (v) screen[size_t(l.at.y + y) * SCREEN_WIDTH + size_t(l.at.x + x)] = v;
                }
        }
    }
    // Filled in for a page without its pictures as well: its image shows the bare panel, and
    // WritePage adds a line that says so.
    std::string& image = images_[&page];
    image = "img/" + doc->base + "-" + std::to_string(page.number) + ".png";
    // The name covers the pixels, two bytes each, so any change in them gives a new name. "fast"
    // is mixed in because the compression level changes the file though the pixels stay the same.
    if (settings_.contentNames)
        image = "img/" + ContentName(doc->base + "-" + std::to_string(page.number), ".png",
                                     std::string(reinterpret_cast<const char*>(screen.data()), screen.size() * 2) +
                                         (settings_.fastImages ? "fast" : ""));
    SubmitImage((out_ / image).string(), std::move(screen), true);
}

void Exporter::SubmitImage(const std::string& path, Screen screen, bool page) {
    // Fast compression is for page images only; the cover is a single file and gets level 6 either
    // way.
    const int level = settings_.fastImages && page ? 1 : 6;
    // The screen is moved into shared storage, so that copying the job does not copy the pixels
    // and they live until it has run.
    auto shared = std::make_shared<Screen>(std::move(screen));
    queue_->Add([this, path, shared, level] {
        std::vector<uint8_t> rgb = ScreenRgb(*shared, kDark), png;
        std::string error;
        if (!EncodePngRgb(SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), level, &png, &error) ||
            !WriteOutput(path, png, &error)) {
            JobFailed("cannot write " + path + ": " + error);
            return;
        }
        written_ += png.size();
    });
}

// The page file of a document page, or "" with the reason when there is none.
std::string Exporter::PageHref(const std::string& docName, int32_t page, std::string* why) {
    // Callers test the result for "". The reason is written only on failure, so a caller that
    // reads it has to clear it between calls, as WritePage does.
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

// Tells the three kinds of link apart: page 0 with the name SILENCE stops the music, page 0 with
// another name is a tune, anything else a page of a document. The label is set in each case, also
// when href stays empty, because WritePage shows it for links that lead nowhere.
Target Exporter::LinkTarget(const ExportLink& link, std::string* why) {
    Target t;
    if (link.page == 0 && link.name == SILENCE) {
        t.label = web_.Word(WORD_MUSIC_OFF);
        t.href = "#silence";
        t.extra = " data-silence=\"1\"";
    } else if (link.page == 0) {
        t.label = web_.Word(WORD_MUSIC) + ": " + link.name;
        Module* m = FindModule(link.name);
        if (m && m->ok) {
            // The link goes to the audio file itself, so it leads somewhere even where no script
            // runs.
            t.href = m->file;
            t.extra = " data-audio=\"1\" data-tune=\"" + HtmlEscape(PrintableName(m->name)) + "\"";
        } else {
            *why = "module " + link.name + " is not exported";
        }
    } else {
        Doc* target = FindDoc(link.name);
        // The title of the target when it has one, else the name in the link record, then the
        // page: "News, page 3" with the English word.
        t.label = (target && target->valid && !target->title.empty() ? target->title : link.name) + ", " +
                  web_.Word(WORD_PAGE) + " " + std::to_string(link.page);
        t.href = PageHref(link.name, link.page, why);
    }
    return t;
}

PageFrame Exporter::Frame(const std::string& title, const std::string& description, const std::string& page,
                          const std::string& image, const std::string& imageAlt, const std::string& bodyData) {
    // Gathers what the pages share from state set earlier: the style, the asset names, the issue
    // id, the title and searched_. All of it must be in place before the first call.
    PageFrame f;
    f.language = web_.Language();
    f.title = title;
    f.description = description;
    f.siteName = web_.Title();
    f.imageAlt = imageAlt;
    f.skip = web_.Word(WORD_SKIP);
    f.navLabel = web_.Word(WORD_PAGES);
    const std::string& url = web_.Url();
    // Canonical addresses are given only when the site's own is known, and the index page goes by
    // the bare address, not by index.html.
    if (!url.empty()) f.canonical = url + (page == "index.html" ? "" : page);
    if (!image.empty()) f.image = url + image;
    f.icon = icon_;
    f.stylesheet = stylesheet_;
    f.script = script_;
    f.style = style_;
    // The caller's bodyData is appended as it is, so it must bring its leading space and be
    // escaped already.
    f.bodyData = " data-issue=\"" + issueId_ + "\"" + bodyData;
    if (!settings_.edition.empty())
        f.bodyData += " data-pagefind-meta=\"issue:" + HtmlEscape(web_.Title() + " \u00b7 " + settings_.edition) + "\"";
    // The address of the index is the setting when one is given, which lets several issues share
    // one, else the folder inside this site. The form and the result box are written with the
    // hidden attribute.
    if (searched_) {
        f.bodyData += " data-search=\"" +
                      HtmlEscape(settings_.searchHref.empty() ? std::string(SEARCH_FOLDER) + "/" : settings_.searchHref) + "\"";
        f.search = "<form class=\"search\" role=\"search\" hidden>\n<label class=\"sr\" for=\"q\">" +
                   HtmlEscape(web_.Word(WORD_SEARCH_LABEL)) + "</label>\n<input id=\"q\" type=\"search\" name=\"q\" placeholder=\"" +
                   HtmlEscape(web_.Word(WORD_SEARCH)) + "\" autocomplete=\"off\">\n<button type=\"submit\">" +
                   HtmlEscape(web_.Word(WORD_SEARCH)) + "</button>\n</form>\n<div id=\"results\" class=\"results\" data-found=\"" +
                   HtmlEscape(web_.Word(WORD_RESULTS)) + "\" data-none=\"" + HtmlEscape(web_.Word(WORD_NO_RESULTS)) +
                   "\" hidden></div>\n";
    }
    f.player = "<aside id=\"player\" class=\"player\" aria-label=\"" + HtmlEscape(web_.Word(WORD_PLAYER)) +
               "\" hidden>\n<span class=\"tune-name\"></span>\n<audio controls loop preload=\"none\"></audio>\n</aside>\n";
    return f;
}

// The bar: the index, page turning, the panel's buttons and Back, the live reader.
std::string Exporter::Nav(const Doc* doc, const ExportPage* page, const std::string& prev, const std::string& next) {
    // The reasons PageHref leaves in why are dropped, since a target that is missing shows as a
    // bare word in the bar. With no page, as on the index, page turning and Back are left out.
    std::string why, nav;
    if (!settings_.homeHref.empty())
        nav += "<a href=\"" + HtmlEscape(settings_.homeHref) + "\" class=\"home\">" + HtmlEscape(settings_.homeTitle) + "</a>\n";
    nav += "<a href=\"index.html\">" + HtmlEscape(web_.Word(WORD_INDEX)) + "</a>\n";
    if (page) {
        const std::string previous = HtmlEscape(web_.Word(WORD_PREVIOUS)), following = HtmlEscape(web_.Word(WORD_NEXT));
        // At either end the word stays as plain text, so the bar has the same items on the first
        // and last page as on those between.
        nav += prev.empty() ? "<span class=\"missing\">" + previous + "</span>\n"
                            : "<a href=\"" + prev + "\" rel=\"prev\" data-turn=\"1\">" + previous + "</a>\n";
        nav += next.empty() ? "<span class=\"missing\">" + following + "</span>\n"
                            : "<a href=\"" + next + "\" rel=\"next\" data-turn=\"1\">" + following + "</a>\n";
    }
    for (int r = 0; r < PANEL_ROW_COUNT; r++) {
        // Rows without a document, and the corner, get no entry in the bar; WritePage covers them
        // over the picture.
        if (!PANEL_ROWS[r].document || HIT_HELP + r == HIT_CORNER) continue;
        std::string href = PageHref(PANEL_ROWS[r].document, 1, &why);
        const std::string word = HtmlEscape(web_.Word(kPanelWords[r]));
        nav += href.empty() ? "<span class=\"missing\">" + word + "</span>\n" : "<a href=\"" + href + "\">" + word + "</a>\n";
    }
    // Back: to the page whose link first led here; the script knows the page left last.
    if (page) {
        const std::string word = HtmlEscape(web_.Word(WORD_BACK));
        // A document no link led to, such as the main menu, has no parent. Its Back is written
        // hidden and without href, marked by data-back for the script to find.
        nav += doc->parent.empty() ? "<a data-back=\"1\" hidden>" + word + "</a>\n"
                                   : "<a href=\"" + doc->parent + "\" data-back=\"1\">" + word + "</a>\n";
    }
    if (live_) {
        // The live reader gets the file of this page and the place to open, the document's name
        // and page number joined by '/'; from the index the place is empty.
        const std::string file = page ? PageFileName(doc->base, page->number) : "index.html";
        const std::string at = page ? doc->name + "/" + std::to_string(page->number) : "";
        nav += "<a href=\"" + HtmlEscape(LiveHref(file, at, settings_.livePrefix)) + "\" class=\"live\">" + HtmlEscape(web_.Word(WORD_LIVE)) + "</a>\n";
    }
    return nav;
}

// The data-tune value is made just as in LinkTarget, so a link and the figure for the same module
// carry the same name.
std::string Exporter::Tune(const Module& m) {
    const std::string name = HtmlEscape(PrintableName(m.name));
    return "<figure class=\"tune\"><figcaption>" + name + "</figcaption><audio controls loop preload=\"none\" src=\"" +
           m.file + "\" data-tune=\"" + name + "\"></audio></figure>\n";
}

void Exporter::WritePage(Doc* doc, const ExportPage& page, bool drawn) {
    const std::string where = doc->name + " page " + std::to_string(page.number);
    const std::string file = PageFileName(doc->base, page.number);
    const std::string counter = std::to_string(page.number) + "/" + std::to_string(doc->parsed.pageCount);
    std::string why;
    // There is no page 0, so the first page gets "" here and loses its link back. A gap in the
    // page table ends page turning in the same way.
    const std::string prev = PageHref(doc->name, page.number - 1, &why);
    const std::string next = PageHref(doc->name, page.number + 1, &why);

    TextLayout layout = Layout(page, true);
    // The position of page within the vector, found by subtracting addresses. The caller must pass
    // the element itself; a reference to a copy would give a meaningless index.
    const int font = doc->fonts[size_t(&page - doc->parsed.pages.data())];
    // Decoded again after ReadText, this time with targets, so that characters are tied only to
    // links that lead somewhere.
    PageText text = DecodePageText(ByteView(doc->bytes.data(), doc->bytes.size()), page.textOffset, font, codePage_, layout);
    if (text.cut)
        Note(where + ": the text runs past " + std::to_string(PAGE_TEXT_MOST_BYTES) +
             " bytes, more than a page can show; the rest is left out");
    else if (!text.ended)
        Note(where + ": the text has no end code");
    ReflowStyle style = reflow_;
    style.right = doc->right;
    ReflowedPage reflowed = ReflowPage(text, layout, codePage_, style);

    // The links the text holds are reached there; the others in a list after it.
    std::vector<bool> inText(layout.links.size(), false);
    // A link over a picture or empty space holds the middle of no character, so it stays false
    // here and goes into the list.
    for (const std::vector<TextGlyph>& line : text.lines)
        for (const TextGlyph& c : line)
            if (c.link >= 0) inText[size_t(c.link)] = true;

    // Over the picture, later anchors lie on top: the page halves, the links (earlier ones win
    // where they overlap), the panel's rows (which win over links).
    std::string overlay, list, tunes;
    // Lower-cased names of the tunes that have their player already, so two links to one module
    // give one player.
    std::set<std::string> tunesShown;
    int layer = 1;
    if (!prev.empty())
        overlay += Overlay("turn", {0, 0, RIGHT_HALF_START, SCREEN_HEIGHT}, prev, " data-turn=\"1\"",
                           web_.Word(WORD_PREVIOUS_PAGE), layer);
    if (!next.empty())
        overlay += Overlay("turn", {RIGHT_HALF_START, 0, SCREEN_WIDTH - RIGHT_HALF_START, SCREEN_HEIGHT}, next,
                           " data-turn=\"1\"", web_.Word(WORD_NEXT_PAGE), layer);
    // With three links the layers run 5, 4, 3 and the panel starts above 6, while the page halves
    // lie at 1. So the earliest link wins an overlap and any panel row wins over a link.
    const size_t count = std::min(page.links.size(), size_t(EXPORT_MAX_LINKS));
    for (size_t l = 0; l < count; l++) {
        const ExportLink& link = page.links[l];
        why.clear();
        Target t = LinkTarget(link, &why);
        const std::string label = HtmlEscape(t.label);
        if (t.href.empty()) {
            // Only a missing page of a valid document is noted here; a missing document or module,
            // or one that does not parse, was noted during the crawl.
            if (!why.empty() && link.page != 0 && FindDoc(link.name) && FindDoc(link.name)->valid)
                Note(where + " link " + std::to_string(l + 1) + ": " + why + "; shown as plain text");
            list += "<li class=\"missing\">" + label + " (" + HtmlEscape(web_.Word(WORD_MISSING)) + ")</li>\n";
            continue;
        }
        // A tune with an href was found and is ok, since LinkTarget gives none otherwise, so
        // FindModule cannot return null here.
        if (link.page == 0 && link.name != SILENCE && tunesShown.insert(Lower(link.name)).second)
            tunes += Tune(*FindModule(link.name));
        if (!inText[l]) list += "<li><a href=\"" + t.href + "\"" + t.extra + ">" + label + "</a></li>\n";
        ScreenBox box = LinkScreenBox(link);
        // The link has its place in the text or the list by now; only the anchor over the picture
        // is left out.
        if (!BoxOnScreen(box)) {
            Note(where + " link " + std::to_string(l + 1) + ": its rectangle holds no screen pixel");
            continue;
        }
        overlay += Overlay("link", box, t.href, t.extra, t.label, 2 + int(count - l));
    }
    layer = 3 + int(count);
    // The last row gets the lowest panel layer and the first the highest, so an earlier row wins
    // where two overlap.
    for (int r = PANEL_ROW_COUNT; r-- > 0;) {
        const PanelRow& p = PANEL_ROWS[r];
        // A row with a document opens its first page, Back goes to the parent, and the others go
        // to the index. An empty result, such as Back without a parent, leaves the row out.
        std::string href = p.document ? PageHref(p.document, 1, &why)
                           : HIT_HELP + r == HIT_BACK ? doc->parent
                                                      : std::string("index.html");
        if (href.empty()) continue;
        // WORD_COUNT is the mark in kPanelWords for a row without a word, not a word to look up.
        const std::string title = kPanelWords[r] == WORD_COUNT ? "" : web_.Word(kPanelWords[r]);
        overlay += Overlay("panel", PanelBox(p.x1, p.y1, p.x2, p.y2), href,
                           HIT_HELP + r == HIT_BACK ? " data-back=\"1\"" : "", title, layer + PANEL_ROW_COUNT - r);
    }

    const std::string title = doc->title.empty() ? doc->name : doc->title;
    const std::string alt = title + ", " + web_.Word(WORD_PAGE) + " " + counter;
    const std::string& image = images_[&page];
    std::string main = "<h1 data-pagefind-meta=\"title\">" + HtmlEscape(title) + " <span class=\"counter\">" + counter +
                       "</span></h1>\n";
    main += "<div class=\"screen\">\n<img src=\"" + image + "\" width=\"640\" height=\"480\" alt=\"" + HtmlEscape(alt) +
            "\" fetchpriority=\"high\">\n" + overlay + "</div>\n";
    if (!drawn) main += "<p class=\"missing\">A picture of this page is not in the issue.</p>\n";
    // Pagefind indexes only marked regions once a site has one, so the bar, the lists and pages
    // without the mark stay out of the search.
    if (!reflowed.html.empty())
        main += "<div class=\"text\" id=\"text\" data-pagefind-body>\n" + reflowed.html + "</div>\n";
    if (!list.empty())
        main += "<section class=\"links\" aria-label=\"" + HtmlEscape(web_.Word(WORD_MORE_LINKS)) + "\">\n<ul>\n" + list +
                "</ul>\n</section>\n";
    if (!tunes.empty())
        main += "<section class=\"tunes\" aria-label=\"" + HtmlEscape(web_.Word(WORD_TUNES)) + "\">\n" + tunes + "</section>\n";

    std::string site = web_.Title();
    // The site name is left off when it equals the document's title, as happens for the main menu
    // when its title serves as the site's.
    std::string pageTitle = title + " " + counter + (site.empty() || site == title ? "" : " \u2013 " + site);
    std::string description = reflowed.summary.empty() ? alt : reflowed.summary;
    PageFrame frame = Frame(pageTitle, description, file, image, alt,
                            " data-prev=\"" + prev + "\" data-next=\"" + next + "\"");
    frame.nav = Nav(doc, &page, prev, next);
    frame.main = main;
    // The HTML is finished here, and the worker only writes and compresses it, so jobs never read
    // docs_ or notes_.
    WriteLater(out_ / file, PageHtml(frame));
    sitemap_.push_back(file);
    pagesWritten_++;
}

// Run calls this after the pages, so the report shown here holds their notes. Failures of jobs are
// noted later and reach report.txt alone.
void Exporter::WriteIndex() {
    const std::string site = web_.Title();
    std::string main = "<h1>" + HtmlEscape(site) + "</h1>\n";
    if (!settings_.edition.empty()) main += "<p class=\"edition\">" + HtmlEscape(settings_.edition) + "</p>\n";
    if (cover_) main += "<img class=\"cover\" src=\"" + coverFile_ + "\" width=\"640\" height=\"480\" alt=\"" + HtmlEscape(site) + "\">\n";
    main += "<h2>" + HtmlEscape(web_.Word(WORD_DOCUMENTS)) + "</h2>\n<ol class=\"documents\">\n";
    for (const Doc& d : docs_) {
        if (!d.valid || d.parsed.pages.empty()) continue;
        const std::string title = d.title.empty() ? d.name : d.title;
        // The first page the document has, which need not be page 1 when the page table lacks that
        // one.
        main += "<li><a href=\"" + PageFileName(d.base, d.parsed.pages.front().number) + "\">" + HtmlEscape(title) + "</a>";
        // Every page, so that pages no link or page turn leads to are reached as well.
        if (d.parsed.pages.size() > 1) {
            main += " <span class=\"pages\">";
            for (const ExportPage& p : d.parsed.pages)
                main += " <a href=\"" + PageFileName(d.base, p.number) + "\" aria-label=\"" +
                        HtmlEscape(title + ", " + web_.Word(WORD_PAGE) + " " + std::to_string(p.number)) + "\">" +
                        std::to_string(p.number) + "</a>";
            main += "</span>";
        }
        main += "</li>\n";
    }
    main += "</ol>\n";
    std::string tunes;
    // All tunes that are exported, including the reader's own, which perhaps no page links to.
    for (const Module& m : modules_)
        if (m.ok) tunes += Tune(m);
    if (!tunes.empty()) main += "<h2>" + HtmlEscape(web_.Word(WORD_TUNES)) + "</h2>\n" + tunes;
    if (!notes_.empty()) {
        main += "<details class=\"report\"><summary>" + HtmlEscape(web_.Word(WORD_REPORT)) + "</summary>\n<ul>\n";
        for (const std::string& n : notes_) main += "<li>" + HtmlEscape(n) + "</li>\n";
        main += "</ul>\n</details>\n";
    }
    std::string description = site;
    // The summary of the main menu's first page serves as the description, with the site title
    // when there is none. That page starts in font 1, as a document does in ReadText.
    if (Doc* menu = FindDoc(kMainMenu); menu && menu->valid && !menu->parsed.pages.empty()) {
        const ExportPage& first = menu->parsed.pages.front();
        const TextLayout layout = Layout(first, false);
        PageText text = DecodePageText(ByteView(menu->bytes.data(), menu->bytes.size()), first.textOffset, 1, codePage_,
                                       layout);
        std::string summary = ReflowPage(text, layout, codePage_, reflow_).summary;
        if (!summary.empty()) description = summary;
    }
    // Handed back only to a caller that gave a place for it.
    if (settings_.description) *settings_.description = description;
    PageFrame frame = Frame(site, description, "index.html", cover_ ? coverFile_ : "", site, "");
    frame.type = "website";
    frame.nav = Nav(nullptr, nullptr, "", "");
    frame.main = main;
    WriteLater(out_ / "index.html", PageHtml(frame));
}

// The stylesheet and script, named by their content; the icon and the cover from the intro's
// cover as the reader shows it (the masthead over it), else the panel.
void Exporter::WriteAssets() {
    // Sets the names of the stylesheet, script, icon and cover, which Frame and WriteIndex put
    // into the pages, so it has to run before either.
    std::string why;
    if (!HostMakeFolder(assets_.string(), &why)) {
        Note("cannot write " + assets_.string() + ": " + why);
        failed_ = true;
        return;
    }
    // Names made from the content let a browser keep the files for long: a changed stylesheet has
    // a new name, and exports that share the assets folder do not overwrite each other's version.
    const std::string css = ContentName("site", ".css", SiteStylesheet()), js = ContentName("site", ".js", SiteScript());
    stylesheet_ = assetsHref_ + css;
    script_ = assetsHref_ + js;
    WriteLater(assets_ / css, SiteStylesheet());
    WriteLater(assets_ / js, SiteScript());

    Screen cover = BlankScreen();
    std::vector<uint8_t> bytes;
    cover_ = Fetch(INTRO_COVER_PICTURE, &bytes) && DrawPictureCentred(&cover, ByteView(bytes.data(), bytes.size()));
    // The square the icon is cut from. By default it is the middle of the screen: for 640 by 480
    // the side is 480 and x is 80.
    int side = SCREEN_HEIGHT, x = (SCREEN_WIDTH - SCREEN_HEIGHT) / 2, y = 0;
    if (cover_) {
        PictureHeader masthead;
        // The buffer is used again for the masthead, as the cover is drawn by now. If any of the
        // steps fails, the icon keeps the middle square.
        if (Fetch(INTRO_COVER_JQ_PICTURE, &bytes) &&
            DrawPicture(&cover, ByteView(bytes.data(), bytes.size()), INTRO_COVER_JQ_PLACE.x, INTRO_COVER_JQ_PLACE.y, true) &&
            ReadPictureHeader(ByteView(bytes.data(), bytes.size()), &masthead) && masthead.height > 0) {
            // The masthead's first square: its initials.
            side = masthead.height;
            x = INTRO_COVER_JQ_PLACE.x;
            y = INTRO_COVER_JQ_PLACE.y;
        }
        if (Fetch(INTRO_COVER_6_PICTURE, &bytes))
            DrawPicture(&cover, ByteView(bytes.data(), bytes.size()), INTRO_COVER_6_PLACE.x, INTRO_COVER_6_PLACE.y, true);
        if (settings_.contentNames)
            coverFile_ = "img/" + ContentName("cover", ".png", std::string(reinterpret_cast<const char*>(cover.data()),
                                                                            cover.size() * 2));
        // Passed as a copy, since the icon is still to be cut from the same screen.
        SubmitImage((out_ / coverFile_).string(), cover, false);
    }
    const Screen& from = cover_ ? cover : panel_;
    std::vector<uint8_t> rgb = ScreenRgb(from, pageColour_);
    std::vector<uint8_t> icon = ReduceSquare(rgb, SCREEN_WIDTH, SCREEN_HEIGHT, x, y, side, kIconSize), png;
    std::string error;
    const std::string name = ContentName("icon", ".png", std::string(icon.begin(), icon.end()));
    // Written on this thread and not by a job, so a failure can go straight to Note.
    if (!EncodePngRgb(kIconSize, kIconSize, icon.data(), 9, &png, &error) || !WriteOutput((assets_ / name).string(), png, &error)) {
        Note("cannot write " + (assets_ / name).string() + ": " + error);
        failed_ = true;
    }
    icon_ = assetsHref_ + name;
}

// The pages for search engines, where the site's address is known.
void Exporter::WriteSitemap() {
    // Sitemaps need full addresses, so neither file is written without one. File names are joined
    // directly to the address, which therefore has to end in '/'. The index stands as the bare
    // address and is not in sitemap_.
    const std::string& url = web_.Url();
    if (url.empty()) return;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    xml += "<url><loc>" + HtmlEscape(url) + "</loc></url>\n";
    for (const std::string& page : sitemap_) xml += "<url><loc>" + HtmlEscape(url + page) + "</loc></url>\n";
    xml += "</urlset>\n";
    WriteLater(out_ / "sitemap.xml", xml);
    WriteLater(out_ / "robots.txt", "User-agent: *\nAllow: /\nSitemap: " + url + "sitemap.xml\n");
}

// Pagefind over the pages written; then gzip copies of its text files, as of the pages'.
void Exporter::IndexSearch() {
    // Pagefind reads the HTML files from the disk, so Run waits for the queue before it comes
    // here.
    std::string why;
    if (progress_) std::printf("export: search index (%s)\n", settings_.pagefind.c_str()), std::fflush(stdout);
    if (!RunPagefind(settings_.pagefind, out_.string(), &why)) {
        Note("the search index: " + why);
        failed_ = true;
        return;
    }
    std::error_code ec;
    // The error_code forms end the walk on a failure instead of throwing.
    for (fs::recursive_directory_iterator it(out_ / SEARCH_FOLDER, ec), end; !ec && it != end; it.increment(ec)) {
        // Other files, which have no use for a gzip copy, are passed over and not added to the
        // total.
        if (!it->is_regular_file(ec) || !Compressible(it->path().filename().string())) continue;
        std::vector<uint8_t> bytes;
        if (!ReadInput(it->path().string(), kEntryInput, &bytes, &why)) continue;
        written_ += bytes.size();
        uint64_t size = 0;
        if (!WriteGzipCopy(it->path().string(), std::string(bytes.begin(), bytes.end()), &size, &why))
            JobFailed("cannot write " + it->path().string() + ".gz: " + why);
        written_ += size;
    }
}

// Writes at once, on the calling thread. The report needs this: it is made after the last wait,
// and it must be written even when it is empty, which WriteLater would skip.
bool Exporter::WriteText(const fs::path& path, const std::string& text) {
    std::string why;
    if (!WriteOutput(path.string(), text, &why)) {
        Note("cannot write " + path.string() + ": " + why);
        return false;
    }
    written_ += text.size();
    return true;
}

// A text file of the site and its gzip copy, written by a worker.
void Exporter::WriteLater(const fs::path& path, std::string text) {
    // An empty text makes no file at all.
    if (text.empty()) return;
    auto shared = std::make_shared<std::string>(std::move(text));
    queue_->Add([this, path, shared] {
        std::string why;
        uint64_t size = 0;
        if (!WriteOutput(path.string(), *shared, &why)) {
            JobFailed("cannot write " + path.string() + ": " + why);
            return;
        }
        // When only the gzip copy fails, the plain file is already in place and is still counted;
        // the failure is reported all the same.
        if (!WriteGzipCopy(path.string(), *shared, &size, &why)) JobFailed("cannot write " + path.string() + ".gz: " + why);
        written_ += shared->size() + size;
    });
}

// The code page the text is read in: --codepage, else the issue's codepage.txt, else 437.
bool Exporter::LoadCodePage() {
    std::string name = settings_.codepage, error;
    std::vector<uint8_t> entry;
    // The issue's own entry is read only when no code page was asked for, so a bad entry cannot
    // stop an export that names one.
    if (name.empty() && Fetch(CODEPAGE_ENTRY, &entry)) {
        if (!ParseCodePageEntry(entry, &name, &error))
            return ToolError("export", "%s: %s", CODEPAGE_ENTRY, error.c_str()) == 0;
    }
    if (name.empty()) name = DEFAULT_CODEPAGE;
    // ToolError gives an exit code; the comparison makes a failure into false, on which Run
    // returns 1.
    if (!codePage_.Load(name, &error)) return ToolError("export", "%s", error.c_str()) == 0;
    return true;
}

// The site's language, title, address and words: web.txt, --url; the title else the main menu's.
void Exporter::LoadWebSettings() {
    // Later sources win: first the issue's web.txt, then the settings given one by one, then
    // --url. A bad value is noted and passed over, and the export goes on. A title still empty
    // after this is filled in by Run once the main menu is parsed.
    std::vector<uint8_t> entry;
    std::vector<std::string> problems;
    if (Fetch(WEB_ENTRY, &entry)) ParseWebSettings(entry, &web_, &problems);
    for (const std::string& p : problems) Note(p);
    std::string why;
    for (const auto& [key, value] : settings_.web)
        if (!web_.Set(key, value, &why)) Note(key + ": " + why);
    if (!settings_.url.empty() && !web_.Set("url", settings_.url, &why)) Note("--url: " + why);
    if (!web_.LanguageHasWords())
        Note(std::string(WEB_ENTRY) + ": no words are built in for the language " + web_.Language() +
             "; the site's words not given there are English");
}

// Fonts and documents that jqtool marked with another code page show other letters here too.
void Exporter::NoteMarks() {
    // One check serves both kinds. For a width file it starts after the FONT_CELLS widths, for a
    // document at its first byte. It needs widths_ and docs_, so it runs after LoadFonts and
    // Crawl.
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

// Every document of the issue not exported yet; true when that added any.
bool Exporter::AddDrafts() {
    // Crawl goes on scanning when this returns true. Documents that do not parse are stored too
    // and count as added, but the next call finds them by name, so they cannot keep the loop
    // going.
    const size_t before = docs_.size();
    for (const std::string& name : names_) {
        std::string lower = Lower(name);
        // The length test leaves out a name that is nothing but the ending, and keeps size() - 4
        // from wrapping round on a shorter one.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jqa") == 0 && !FindDoc(name)) AddDoc(name, "", "");
    }
    return docs_.size() > before;
}

// Documents the issue holds that nothing reaches are not exported: say so.
void Exporter::NoteUnreached() {
    // Must follow the crawl. A document that was reached but did not parse is found by FindDoc and
    // not named again here.
    for (const std::string& name : names_) {
        std::string lower = Lower(name);
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jqa") == 0 && !FindDoc(name))
            Note(name + ": no link or panel button reaches it; not exported");
    }
}

// Runs the steps in the order their results are needed. Problems found before the crawl stop the
// export at once; after that they become notes, and failed_ turns the final result into an error
// while the rest of the site is still written.
int Exporter::Run() {
    if (!LoadCodePage()) return 1;
    for (int f = 0; f < FONT_COUNT; f++)
        for (const char* name : {FONT_GLYPH_NAMES[f], FONT_WIDTH_NAMES[f]})
            if (!Exists(name)) return ToolError("export", "the issue does not hold %s", name);
    if (!Exists(kMainMenu)) return ToolError("export", "the issue does not hold %s", kMainMenu);
    {
        // Parsed once just for this test, before any folder is made: without its main menu the
        // export must stop with an error, while AddDoc would only note it.
        std::vector<uint8_t> bytes;
        ExportDocument menu;
        std::string error;
        Fetch(kMainMenu, &bytes);
        if (!ReadExportDocument(ByteView(bytes.data(), bytes.size()), &menu, &error))
            return ToolError("export", "%s is not a document (%s)", kMainMenu, error.c_str());
    }
    std::string why;
    for (const fs::path& folder : {out_ / "img", assets_})
        if (!HostMakeFolder(folder.string(), &why))
            return ToolError("export", "%s: %s", folder.string().c_str(), why.c_str());

    LoadWebSettings();
    queue_ = std::make_unique<WorkQueue>(settings_.workers ? settings_.workers : WorkQueue::Workers(),
                                         2 * size_t(WorkQueue::Workers()) + 4);
    // The order counts from here on. The panel gives the page colour that reading the fonts needs,
    // the fonts give the widths that ReadText measures with, and ReadText gives the roles that
    // Style colours.
    Crawl();
    NoteUnreached();
    StartAudio();
    LoadPanel();
    LoadFonts();
    NoteMarks();
    ReadText();
    Style();
    // Settled before the issue id and the first Frame, as both use the title.
    if (web_.Title().empty()) {
        Doc* menu = FindDoc(kMainMenu);
        web_.Set("title", menu && !menu->title.empty() ? menu->title : "Issue", &why);
    }
    {
        // The id comes from the main menu's bytes and the site title, so it stays the same as long
        // as they do. The cut drops "issue" and the one character after it and leaves the rest of
        // the name.
        std::string id;
        if (Doc* menu = FindDoc(kMainMenu)) id.assign(menu->bytes.begin(), menu->bytes.end());
        issueId_ = ContentName("issue", "", id + web_.Title()).substr(6);
    }
    // True for an index made here and for a shared one elsewhere. It is set now because the pages
    // carry the search form, though the index itself is made last.
    searched_ = !settings_.pagefind.empty() || !settings_.searchHref.empty();
    WriteAssets();

    CDocument viewer;
    viewer.LoadFonts(resource_);
    // Holds a page only if its image was submitted, with whether its pictures were all there. When
    // the size bound stops the drawing, pages without an entry are not written either.
    std::map<const ExportPage*, bool> drawn;
    for (Doc& d : docs_) {
        if (!d.valid) continue;
        if (progress_)
            std::printf("export: %-12s  %zu page%s  %s\n", PrintableName(d.name).c_str(), d.parsed.pages.size(),
                        d.parsed.pages.size() == 1 ? "" : "s", d.title.c_str()),
                std::fflush(stdout);
        for (size_t k = 0; k < d.parsed.pages.size() && !Full(); k++) {
            // The font is left as turning the pages would leave it, since a page need not begin
            // with a font code. Font numbers start at 1, the array at 0.
            viewer.currentFont = viewer.fonts[d.fonts[k] - 1];
            RenderImage(&viewer, &d, d.parsed.pages[k], d.fonts[k], &drawn[&d.parsed.pages[k]]);
        }
    }
    viewer.ReleaseFonts();
    // After this no job is running, so jobNotes_ can be read without the lock and Full sees the
    // true total before the pages are written.
    queue_->Wait();   // the audio too, whose notes come before the pages'
    // Workers finish in any order; sorting keeps the report the same from one run to the next.
    std::sort(jobNotes_.begin(), jobNotes_.end());
    for (const std::string& n : jobNotes_) Note(n);
    for (Doc& d : docs_) {
        if (!d.valid) continue;
        for (const ExportPage& page : d.parsed.pages) {
            if (Full()) break;
            if (drawn.count(&page)) WritePage(&d, page, drawn[&page]);
        }
    }
    // The index and the report are still written, so what was exported can be opened and the
    // report says why it stops.
    if (Full()) {
        Note("the site passed " + std::to_string(kMostSiteBytes) + " bytes; export stopped there");
        failed_ = true;
    }
    WriteIndex();
    WriteSitemap();
    // The pages must be on the disk before Pagefind goes through them.
    queue_->Wait();
    if (!settings_.pagefind.empty() && !Full()) {
        IndexSearch();
        queue_->Wait();
    }
    // The queue is idle now, so no lock is needed. These lines come after the index page was made
    // and so appear in report.txt only.
    std::sort(jobErrors_.begin(), jobErrors_.end());
    for (const std::string& e : jobErrors_) Note(e);
    if (!jobErrors_.empty()) failed_ = true;
    // Always written, empty when there is nothing to note: it replaces an earlier export's.
    std::string report;
    for (const std::string& n : notes_) report += n + "\n";
    if (!WriteText(out_ / "report.txt", report)) failed_ = true;
    int documents = 0;
    for (const Doc& d : docs_) documents += d.valid;
    int tunes = 0;
    for (const Module& m : modules_) tunes += m.ok;
    if (!settings_.quiet)
        std::printf("export: %d document%s, %d page%s, %d module%s (%.0f s of audio), %zu note%s%s -> %s\n", documents,
                    documents == 1 ? "" : "s", pagesWritten_, pagesWritten_ == 1 ? "" : "s", tunes, tunes == 1 ? "" : "s",
                    audioSeconds_, notes_.size(), notes_.size() == 1 ? "" : "s", searched_ ? ", searchable" : "",
                    out_.string().c_str());
    // Comes last, so that the report and the totals are out before the error is returned.
    if (failed_) return ToolError("export", "some files could not be written");
    return 0;
}

}  // namespace

// All state lives in an Exporter made for this one call, so nothing carries over from one export
// to the next within a run.
int ExportSite(CResource* resource, const ExportOptions& options, const std::vector<std::string>& names,
               const fs::path& out) {
    Exporter exporter(resource, options, names, out);
    return exporter.Run();
}
