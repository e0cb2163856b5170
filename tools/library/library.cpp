// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/library/library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "app/screen.h"
#include "format/byte_view.h"
#include "tools/archive/host_archive.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"
#include "tools/docs/doc_diagnostic.h"
#include "tools/export/export_issue.h"
#include "tools/export/export_live.h"
#include "tools/export/export_site.h"
#include "tools/export/search_index.h"
#include "tools/export/site_assets.h"
#include "tools/export/site_files.h"
#include "tools/export/web_settings.h"
#include "tools/io/tool_files.h"
#include "tools/library/cover.h"
#include "tools/library/library_list.h"
#include "tools/library/library_words.h"
#include "tools/library/shelf.h"
#include "tools/pictures/png_io.h"
#include "tools/project/build_state.h"
#include "tools/project/manifest.h"
#include "tools/project/project_build.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStateFile = "library-state.txt";
constexpr const char* kSiteFile = "library-site.txt";       // the site this work folder's library made
constexpr const char* kProjectsFolder = "library-issues";   // the projects' archives and builds
// Names the folder in the stage, in OUT and in the links of the exported pages alike.
constexpr const char* kSearchFolder = "search";
constexpr const char* kBundleList = "bundles.json";
constexpr const char* kLiveFolder = "live";

// The library's state: steps "facts N" and "issue N" for issue N, "search LANG" for a language's
// bundle, "page FILE" for a page of its own and "live" for the reader; each keeps texts, one a line.
bool LibraryStepName(std::string_view step) {
    if (step == "live") return true;
    const size_t space = step.find(' ');
    // A step such as "issue " with nothing after the space is refused here, so name[0] below has a
    // character to look at.
    if (space == std::string_view::npos || space + 1 == step.size()) return false;
    const std::string_view kind = step.substr(0, space), name = step.substr(space + 1);
    if (kind != "facts" && kind != "issue" && kind != "search" && kind != "page") return false;
    // The cast matters where char is signed: a UTF-8 byte above 0x7F would otherwise be negative
    // and be taken for a control character.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // An inner slash is allowed, since "page search/bundles.json" is a step of its own, while
    // "page /x" and "page ../x" are refused.
    return name.find("..") == std::string_view::npos && name[0] != '/';
}

bool LibraryLineFits(std::string_view, const std::vector<std::string_view>& fields) {
    // Text takes the first kept field without looking at the count, so a line of another shape has
    // to be turned away when the state is loaded.
    if (fields.size() != 2) return false;
    return KeptTextField(fields[1]);
}

const StateForm kLibraryStateForm = {"jqlibrary", LibraryStepName, LibraryLineFits};

// A kept line and its text.
std::string Kept(const std::string& text) { return KeptLine({text}); }
// The reverse of Kept. It indexes the first field unchecked, so it may only be given lines that
// Kept made or that passed LibraryLineFits.
std::string Text(const std::string& line) { return KeptFields(line)[0]; }

// The jqtool that made the state: another one makes everything anew.
std::string ToolIdentity() {
    // stat follows the link to the running program itself. A size of 1000 and a time of 20 s and 5
    // ns give "1000-20.5"; the text is only compared, so the nanoseconds need no padding.
    struct stat st;
    if (stat("/proc/self/exe", &st) != 0) return "unknown";
    return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The time in UTC to the second. The text has 20 characters and its end mark, which fits the 32
// bytes. An issue gets it when it is exported; later runs take the old time from the state, so an
// unchanged issue keeps its date.
std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The search bundle of a language: its primary tag ("en-GB" is searched with English).
std::string BundleOf(const std::string& language) {
    std::string primary;
    // Stops at the first hyphen and lowers the rest, so "EN-gb" and "en" share the bundle "en".
    // The result is also a folder name under search/ and the language forced on Pagefind.
    for (char c : language) {
        if (c == '-') break;
        primary += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return primary;
}

// What the library reads of an issue's archive itself: the title and language it gives its
// pages, and whether it has what the shelf needs.
struct Facts {
    std::string title, language;
};

bool ReadFacts(const HostArchive& archive, uint32_t number, Facts* facts, std::string* why) {
    std::vector<uint8_t> bytes;
    std::string ignored;
    // The contents are required even when the web settings give a title and the menu is not read
    // for one.
    if (archive.Find(MAIN_MENU) < 0) {
        *why = std::string("it holds no ") + MAIN_MENU + ", the contents";
        return false;
    }
    // The cover is drawn in full and thrown away, only to learn now, before anything is staged,
    // whether it can be made. MakeCover draws it again for the issues that are exported.
    std::vector<uint8_t> cover;
    if (!CoverRgb(archive, &cover, why)) {
        *why = "it has no cover: " + *why;
        return false;
    }
    WebSettings web;
    std::vector<std::string> problems;
    // Web settings are optional here: a missing or unfetched entry leaves `web` as constructed,
    // and problems in its text are collected but not reported.
    if (int32_t k = archive.Find(WEB_ENTRY); k >= 0 && archive.Fetch(k, &bytes, &ignored))
        ParseWebSettings(bytes, &web, &problems);
    facts->language = web.Language();
    facts->title = web.Title();
    if (facts->title.empty()) {
        // The contents' title, in the issue's code page.
        std::string codepage = DEFAULT_CODEPAGE;
        if (int32_t k = archive.Find(CODEPAGE_ENTRY); k >= 0 && archive.Fetch(k, &bytes, &ignored))
            ParseCodePageEntry(bytes, &codepage, &ignored);
        CodePage cp;
        ExportDocument menu;
        // Each step needs the one before it: the code page to decode with, the bytes, then the
        // parsed menu. If one fails the title stays empty and goes on to the check below.
        if (cp.Load(codepage, &ignored) && archive.Fetch(archive.Find(MAIN_MENU), &bytes, &ignored) &&
            ReadExportDocument(ByteView(bytes.data(), bytes.size()), &menu, &ignored))
            facts->title = cp.Decode(menu.title.data(), menu.title.size(), false);
        std::string check;
        WebSettings title;
        // The title found is tried against the web settings' own rule, because ExportOne hands it
        // on as the "title" setting. One that is refused becomes "Issue 12" for number 12.
        if (!title.Set("title", facts->title, &check)) facts->title = "Issue " + std::to_string(number);
    }
    return true;
}

// One issue of the list, as this run makes it.
struct Planned {
    ListedIssue listed;
    std::string archive;        // the archive exported (a project's, built in the work folder)
    uint64_t hash = 0;          // of the archive
    // The values in force: the list's own title and language where it gives them, else the
    // archive's, and the edition worked out from language, number and date.
    std::string title, language, edition;
    uint64_t key = 0;           // of everything its folder is made from
    // Decided in Plan. It also tells IndexLanguage where the issue's pages lie: in the stage when
    // true, in OUT when false.
    bool redo = false;          // exported in this run
    // Filled from the state for an unchanged issue, by ExportOne and MakeCover for an exported
    // one, so the shelf can list both in the same way.
    ShelfIssue shelf;
    std::vector<std::string> assets;   // its files in assets/: the exports' shared files, its cover
};

// The library's run: its paths, its state and the staging folder beside OUT.
class LibraryBuild {
public:
    explicit LibraryBuild(const LibraryOptions& options) : options_(options) {}
    // Meant for one call per object: the lists and counters below start empty and are not reset.
    int Run();

private:
    void Problem(int line, const std::string& message);
    bool Plan();
    bool Resolve(Planned* p);
    bool Stage();
    bool ExportOne(Planned* p);
    bool MakeCover(Planned* p, const HostArchive& archive);
    bool IndexLanguage(const std::string& bundle, const std::vector<const Planned*>& members);
    bool Commit();
    bool Put(const std::string& relative, std::string* why);
    bool WriteStaged(const std::string& relative, const std::string& text, bool gzip);
    void Fail(const std::string& message);
    void SaveIssueState(const Planned& p);

    LibraryOptions options_;
    fs::path listPath_, listDir_, out_, work_, stage_;
    LibraryList list_;
    BuildState state_{kLibraryStateForm};
    // Complete after Plan and not resized afterwards, which Stage relies on when it keeps pointers
    // to the elements for the search bundles.
    std::vector<Planned> issues_;
    std::vector<std::string> staged_;   // what the stage holds to move into OUT, relative paths
    std::vector<std::string> gone_;     // what to take out of OUT
    std::set<std::string> bundles_;     // the search's bundles
    // Counts what was reported against a line of the list; `failed_` marks trouble with files or
    // tools instead. Run commits only if Stage succeeded and neither kind stopped it, and it
    // returns 1 for either.
    int problems_ = 0;
    bool failed_ = false;
};

// Reports and counts but does not stop anything: the caller decides, and Plan goes on to the next
// issue so that one run shows the problems of several.
void LibraryBuild::Problem(int line, const std::string& message) {
    DocDiagnostic d;
    d.file = options_.list;
    d.line = line;
    d.message = message;
    std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
    problems_++;
}

// For trouble that has no line in the list, such as a file that cannot be written. Callers return
// false straight after it, which ends the staging or the commit.
void LibraryBuild::Fail(const std::string& message) {
    ToolError("library", "%s", message.c_str());
    failed_ = true;
}

// The archive of an issue: the source itself, or the project's build in the work folder.
bool LibraryBuild::Resolve(Planned* p) {
    const ListedIssue& l = p->listed;
    const std::string n = std::to_string(l.number);
    // A relative source is taken from the list's folder, not from the current one: "7.dat" in a
    // list at /a/b/list.txt means /a/b/7.dat.
    fs::path source = fs::path(l.source).is_absolute() ? fs::path(l.source) : listDir_ / l.source;
    std::error_code ec;
    // A folder is taken for a project and must hold the manifest; anything else is treated as a
    // finished archive, and whether it exists shows when it is hashed.
    if (fs::is_directory(source, ec)) {
        if (!fs::is_regular_file(source / MANIFEST_NAME, ec)) {
            Problem(l.line, "issue " + n + ": " + l.source + " is a folder but no issue project (it has no " +
                                MANIFEST_NAME + ")");
            return false;
        }
        BuildOptions build;
        build.project = source.string();
        // Each issue number has its own folder, so two projects do not write over each other's
        // archive, and the build's work files are still there for the next run.
        const fs::path folder = work_ / kProjectsFolder / n;
        fs::create_directories(folder, ec);
        build.out = (folder / "jq_ruvo.dat").string();
        build.work = (folder / "work").string();
        BuildResult result = BuildProject(build);
        // Only errors are passed on; diagnostics of other severities from the project's build are
        // dropped here.
        for (const DocDiagnostic& d : result.diagnostics)
            if (d.severity == DocDiagnostic::ERROR) std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
        if (!result.ok) {
            Problem(l.line, "issue " + n + ": the project " + l.source + " does not build");
            return false;
        }
        p->archive = result.out;
    } else {
        p->archive = source.string();
    }
    // FileHash gives no reason when it fails, so the file is read once more just to get one into
    // `why`. The preset text stands if the read adds nothing.
    if (!state_.FileHash(p->archive, &p->hash)) {
        std::vector<uint8_t> unused;
        std::string why = "no such file";
        ReadInput(p->archive, kArchiveInput, &unused, &why);
        Problem(l.line, "issue " + n + ": cannot read " + l.source + ": " + why);
        return false;
    }

    // What the archive says of itself, read again only when its bytes changed.
    Facts facts;
    const std::string factsStep = "facts " + n;
    // The two lines are the title and then the language, in the order they are recorded below. A
    // step with another count is not used, and the archive is read again.
    if (const BuildState::Step* known = state_.Fresh(factsStep, p->hash); known && known->lines.size() == 2) {
        facts.title = Text(known->lines[0]);
        facts.language = Text(known->lines[1]);
    } else {
        HostArchive archive;
        std::string why;
        HostArchive::ReadResult read = archive.Read(p->archive, &why);
        if (read != HostArchive::READ) {
            Problem(l.line, "issue " + n + ": " + l.source + (read == HostArchive::UNREADABLE ? ": cannot read it: " : ": not an archive: ") + why);
            return false;
        }
        if (!ReadFacts(archive, l.number, &facts, &why)) {
            Problem(l.line, "issue " + n + ": " + l.source + ": " + why);
            return false;
        }
        // What is recorded are the archive's own values, before the list's are laid over them, so
        // a title changed in the list needs no second reading of the archive.
        state_.Made(factsStep, p->hash, 0).lines = {Kept(facts.title), Kept(facts.language)};
    }
    // The list wins over the archive. The edition comes after the language because its wording
    // depends on it.
    p->title = l.title.empty() ? facts.title : l.title;
    p->language = l.language.empty() ? facts.language : l.language;
    p->edition = EditionIn(p->language, l.number, l.date);
    return true;
}

// Every issue resolved and keyed; false when any problem was found.
bool LibraryBuild::Plan() {
    for (const ListedIssue& l : list_.issues) {
        Planned p;
        p.listed = l;
        // An issue that cannot be resolved is left out of `issues_`, but the loop goes on so its
        // successors are checked too. The count of problems then makes Plan return false.
        if (!Resolve(&p)) continue;
        Hasher key;
        // Whatever reaches the exported pages must be added here, or a change to it would leave
        // old pages in OUT. The list's title and address are in it because every page links home
        // with them, so changing either exports all issues again.
        key.Add(p.hash).Add(p.title).Add(p.language).Add(p.edition).Add(list_.title).Add(list_.url);
        // 30 seconds enter as 30000, so parts of a second count too. Of the live reader and
        // Pagefind only their being set matters, since the pages hold links to them and not their
        // paths or contents.
        key.Add(uint64_t(options_.audioSeconds * 1000)).Add(uint64_t(!options_.live.empty())).Add(uint64_t(!options_.pagefind.empty()));
        p.key = key.Value();
        const std::string n = IssueFolder(l.number);
        const BuildState::Step* last = state_.Fresh("issue " + n, p.key);
        std::error_code ec;
        // A matching key is not enough: the five fixed texts must be there to be read below, and
        // the folder's index.html must still stand in OUT, so a folder deleted by hand is made
        // again.
        p.redo = !last || last->lines.size() < 5 || !fs::is_regular_file(out_ / n / "index.html", ec);
        p.shelf.number = l.number;
        p.shelf.date = l.date;
        p.shelf.title = p.title;
        p.shelf.language = p.language;
        if (!p.redo) {
            // description, cover, cover2x, icon, updated, then the assets
            p.shelf.description = Text(last->lines[0]);
            p.shelf.cover = Text(last->lines[1]);
            p.shelf.cover2x = Text(last->lines[2]);
            p.shelf.icon = Text(last->lines[3]);
            p.shelf.updated = Text(last->lines[4]);
            for (size_t k = 5; k < last->lines.size(); k++) p.assets.push_back(Text(last->lines[k]));
        }
        issues_.push_back(p);
    }
    // Problems found while the list was parsed are in this count as well, so a faulty list line
    // stops the run even if every issue resolved.
    return problems_ == 0;
}

// Called for every issue after a successful commit, exported or not. The order of the five texts
// and then the assets is the one Plan reads by position, so the two must be changed together.
void LibraryBuild::SaveIssueState(const Planned& p) {
    BuildState::Step& step = state_.Made("issue " + IssueFolder(p.listed.number), p.key, p.hash);
    step.lines.clear();
    for (const std::string* text : {&p.shelf.description, &p.shelf.cover, &p.shelf.cover2x, &p.shelf.icon, &p.shelf.updated})
        step.lines.push_back(Kept(*text));
    for (const std::string& asset : p.assets) step.lines.push_back(Kept(asset));
}

// Writes a file into the stage and notes it for Commit. The .gz copy is noted as a path of its own
// because Put moves just the path it is given. Nothing is noted unless all the writing succeeded.
bool LibraryBuild::WriteStaged(const std::string& relative, const std::string& text, bool gzip) {
    std::string why;
    const fs::path path = stage_ / relative;
    uint64_t size = 0;
    if (!WriteOutput(path.string(), text, &why) || (gzip && !WriteGzipCopy(path.string(), text, &size, &why))) {
        Fail("cannot write " + path.string() + ": " + why);
        return false;
    }
    staged_.push_back(relative);
    if (gzip) staged_.push_back(relative + ".gz");
    return true;
}

bool LibraryBuild::MakeCover(Planned* p, const HostArchive& archive) {
    std::vector<uint8_t> rgb, png;
    std::string why;
    if (!CoverRgb(archive, &rgb, &why)) {
        Problem(p->listed.line, "issue " + std::to_string(p->listed.number) + ": it has no cover: " + why);
        return false;
    }
    // Names and factors go in pairs. From 640 x 480, factor 4 gives the 160 x 120 cover and factor
    // 2 the 320 x 240 one for dense screens.
    std::string* names[2] = {&p->shelf.cover, &p->shelf.cover2x};
    const int factors[2] = {4, 2};
    for (int k = 0; k < 2; k++) {
        const std::vector<uint8_t> small = ReduceSharply(rgb, SCREEN_WIDTH, SCREEN_HEIGHT, factors[k]);
        if (!EncodePngRgb(SCREEN_WIDTH / factors[k], SCREEN_HEIGHT / factors[k], small.data(), 9, &png, &why)) {
            Fail("the cover of issue " + std::to_string(p->listed.number) + ": " + why);
            return false;
        }
        *names[k] = ContentName("cover", ".png", std::string(png.begin(), png.end()));
        // The names come from the PNG's bytes, so a changed cover gets a new name and does not
        // take the place of the old file while old pages still refer to it.
        const fs::path path = stage_ / "assets" / *names[k];
        if (!WriteOutput(path.string(), png, &why)) {
            Fail("cannot write " + path.string() + ": " + why);
            return false;
        }
        // Without this entry Commit would find the cover unused and delete it. ExportOne clears
        // the list first, so MakeCover has to run after that.
        p->assets.push_back(*names[k]);
    }
    return true;
}

// The issue's web edition in the stage's folder of its number; its shared files into assets/.
bool LibraryBuild::ExportOne(Planned* p) {
    const std::string n = IssueFolder(p->listed.number);
    // The shared files first go to a folder of this issue alone. Its listing then tells exactly
    // which files the issue uses, which a folder shared with other issues could not.
    const fs::path folder = stage_ / n, assets = stage_ / ".assets" / n;
    std::error_code ec;
    fs::create_directories(assets, ec);
    ExportOptions e;
    e.audioSeconds = options_.audioSeconds;
    e.assets = assets.string();
    // Relative to the issue's own folder in OUT, where assets/ is a neighbour, and not to the
    // place in the stage where the files are first written.
    e.assetsHref = "../assets/";
    if (!options_.pagefind.empty()) e.searchHref = std::string("../") + kSearchFolder + "/" + kBundleList;
    // The number is appended directly, so the list's address has to end with a slash.
    if (!list_.url.empty()) e.url = list_.url + n + "/";
    // The resolved values are handed over, so the pages carry the same title and language as the
    // shelf even where the list overrides the archive.
    e.web = {{"title", p->title}, {"language", p->language},
             {"search-label", LibraryWordIn(p->language, LIBRARY_SEARCH_ALL)}};
    e.homeHref = "../index.html";
    e.homeTitle = list_.title;
    e.edition = p->edition;
    if (!options_.live.empty()) e.livePrefix = LiveReaderHref(p->listed.number, n + "/", 1);
    e.contentNames = true;
    e.quiet = true;
    // The export writes the description through this pointer, straight into the shelf's entry.
    e.description = &p->shelf.description;
    if (options_.progress) std::printf("library: issue %s  %s\n", n.c_str(), p->title.c_str()), std::fflush(stdout);
    if (ExportIssue(p->archive, folder.string(), e) != 0) {
        Problem(p->listed.line, "issue " + n + ": " + p->listed.source + " cannot be exported (above)");
        return false;
    }
    // The state keeps one text a line, so line breaks in the description become spaces before it
    // is stored.
    for (char& c : p->shelf.description)
        if (c == '\n' || c == '\r') c = ' ';
    p->shelf.updated = Now();
    p->assets.clear();
    std::string why;
    for (const fs::directory_entry& entry : fs::directory_iterator(assets, ec)) {
        const std::string name = entry.path().filename().string();
        // Compressed copies are not listed: Commit takes ".gz" off a file's name before it looks
        // it up, so the plain name covers both.
        if (name.ends_with(".gz")) continue;
        p->assets.push_back(name);
        if (name.rfind("icon-", 0) == 0) p->shelf.icon = name;
    }
    // A directory is listed in no fixed order; sorting keeps the stored list the same from run to
    // run.
    std::sort(p->assets.begin(), p->assets.end());
    // A second pass, so that files are moved only once the listing above is complete. Here the .gz
    // copies move too. A file of the same name staged by an earlier issue is replaced.
    for (const fs::directory_entry& entry : fs::directory_iterator(assets, ec))
        fs::rename(entry.path(), stage_ / "assets" / entry.path().filename(), ec);

    HostArchive archive;
    // The archive is opened again because the cover is drawn from it and, for the live reader, its
    // bytes are written out below.
    if (archive.Read(p->archive, &why) != HostArchive::READ) {
        Problem(p->listed.line, "issue " + n + ": " + p->listed.source + ": " + why);
        return false;
    }
    if (!MakeCover(p, archive)) return false;
    // The archive for the live reader, which fetches what files.txt names.
    if (!options_.live.empty()) {
        if (!HostMakeFolder((folder / "issue").string(), &why) ||
            !WriteOutput((folder / "issue" / "jq_ruvo.dat").string(), archive.bytes, &why) ||
            !WriteOutput((folder / "issue" / "files.txt").string(), std::string("jq_ruvo.dat\n"), &why)) {
            Fail("cannot write " + (folder / "issue").string() + ": " + why);
            return false;
        }
    }
    // The folder is noted as a whole and only at the end, so Commit exchanges it in one move and
    // no half-made issue is noted.
    staged_.push_back(n);
    return true;
}

// Pagefind over the pages of one language's issues: a view of their pages (hard links, else
// copies) in the stage, indexed into search/LANGUAGE/.
bool LibraryBuild::IndexLanguage(const std::string& bundle, const std::vector<const Planned*>& members) {
    const fs::path view = stage_ / (".view-" + bundle);
    std::error_code ec;
    for (const Planned* p : members) {
        const std::string n = IssueFolder(p->listed.number);
        // A language can mix fresh and unchanged issues: fresh pages are still in the stage, the
        // others are taken from the site as it stands.
        const fs::path from = (p->redo ? stage_ : out_) / n;
        fs::create_directories(view / n, ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            // Only pages directly in the issue's folder are indexed. The view keeps the folder of
            // each issue, so the paths Pagefind sees match those in OUT.
            if (entry.path().extension() != ".html") continue;
            const fs::path to = view / n / entry.path().filename();
            // A hard link costs no space but cannot cross file systems, for one; any failure falls
            // back to a copy.
            if (link(entry.path().c_str(), to.c_str()) != 0) fs::copy_file(entry.path(), to, ec);
        }
    }
    const std::string relative = std::string(kSearchFolder) + "/" + bundle;
    const fs::path output = stage_ / relative;
    if (options_.progress)
        std::printf("library: search index, %s (%zu issue%s)\n", bundle.c_str(), members.size(), members.size() == 1 ? "" : "s"),
            std::fflush(stdout);
    std::string why;
    bool ok = RunPagefind(options_.pagefind,
                          {"--site", view.string(), "--output-path", output.string(), "--force-language", bundle, "--quiet"},
                          &why);
    // The view goes whether or not Pagefind succeeded, since it was only needed as its input.
    fs::remove_all(view, ec);
    if (!ok) {
        Fail("the search index of the issues in " + bundle + ": " + why);
        return false;
    }
    // The forms that take `ec` are used so that a directory error ends the loop without an
    // exception.
    for (fs::recursive_directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !Compressible(it->path().filename().string())) continue;
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        if (!ReadInput(it->path().string(), kEntryInput, &bytes, &why) ||
            !WriteGzipCopy(it->path().string(), std::string(bytes.begin(), bytes.end()), &size, &why)) {
            Fail("cannot write " + it->path().string() + ".gz: " + why);
            return false;
        }
    }
    staged_.push_back(relative);
    return true;
}

// What changed, made in the stage.
bool LibraryBuild::Stage() {
    std::error_code ec;
    std::string why;
    // For OUT at /srv/site the stage is /srv/.site.library-new. Having the same parent lets Commit
    // rename finished parts into place, where another file system would make rename fail.
    const std::string stageName = "." + out_.filename().string() + ".library-new";
    stage_ = out_.parent_path() / stageName;
    fs::remove_all(stage_, ec);   // a run that was stopped left it
    if (!HostMakeFolder(stage_.string(), &why) || !HostMakeFolder((stage_ / "assets").string(), &why) ||
        !HostMakeFolder((stage_ / kSearchFolder).string(), &why)) {
        Fail("cannot make " + stage_.string() + ": " + why);
        return false;
    }
    // Exports come first, because the search index below reads the pages they put in the stage.
    // The first failure ends the staging, and OUT has not been touched yet.
    for (Planned& p : issues_)
        if (p.redo && !ExportOne(&p)) return false;

    // Issues no longer listed leave the site.
    std::set<std::string> listed;
    for (const Planned& p : issues_) listed.insert(IssueFolder(p.listed.number));
    for (const fs::directory_entry& entry : fs::directory_iterator(out_, ec)) {
        const std::string name = entry.path().filename().string();
        // Only names made wholly of digits are considered, so assets/, search/ and live/ are
        // passed over. The folder is merely noted here; Commit moves it out.
        if (name.find_first_not_of("0123456789") == std::string::npos && !listed.count(name)) {
            gone_.push_back(name);
            state_.Forget("issue " + name);
        }
    }

    // The search: a bundle per language, made again where its issues changed.
    if (!options_.pagefind.empty()) {
        std::map<std::string, std::vector<const Planned*>> languages;
        for (const Planned& p : issues_) languages[BundleOf(p.language)].push_back(&p);
        for (const auto& [bundle, members] : languages) {
            // Entered before the check for freshness, so a bundle that needs no new index still
            // counts as in use, both for the clean-up below and for bundles.json.
            bundles_.insert(bundle);
            Hasher key;
            // An issue added, removed or changed alters the key and so remakes the bundle. The
            // members come in the list's order, so reordering them does it too.
            for (const Planned* p : members) key.Add(uint64_t(p->listed.number)).Add(p->key);
            const std::string step = "search " + bundle;
            // As with the issues, a matching key counts only while the bundle's folder is still in
            // OUT.
            if (state_.Fresh(step, key.Value()) && fs::is_directory(out_ / kSearchFolder / bundle, ec)) continue;
            if (!IndexLanguage(bundle, members)) return false;
            state_.Made(step, key.Value(), 0);
        }
    }
    // Runs without Pagefind as well: `bundles_` is then empty, so every bundle left from an
    // earlier run is taken out.
    for (const fs::directory_entry& entry : fs::directory_iterator(out_ / kSearchFolder, ec))
        if (entry.is_directory(ec) && !bundles_.count(entry.path().filename().string())) {
            gone_.push_back(std::string(kSearchFolder) + "/" + entry.path().filename().string());
            state_.Forget("search " + entry.path().filename().string());
        }

    // The live reader, once for all issues.
    if (!options_.live.empty()) {
        Hasher key;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(options_.live, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        // The key must not depend on the order in which the folder is listed. The name is hashed
        // with the contents, so a renamed file counts as a change.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            uint64_t h = 0;
            if (!state_.FileHash(f.string(), &h)) {
                Fail("cannot read " + f.string());
                return false;
            }
            key.Add(f.filename().string()).Add(h);
        }
        if (!state_.Fresh("live", key.Value()) || !fs::is_directory(out_ / kLiveFolder, ec)) {
            const fs::path live = stage_ / kLiveFolder;
            if (!HostMakeFolder(live.string(), &why)) {
                Fail("cannot make " + live.string() + ": " + why);
                return false;
            }
            for (const fs::path& f : files) {
                std::vector<uint8_t> bytes;
                if (!ReadInput(f.string(), kEntryInput, &bytes, &why) || !WriteOutput((live / f.filename()).string(), bytes, &why)) {
                    Fail("cannot copy " + f.string() + ": " + why);
                    return false;
                }
            }
            // The folder moves as one, so a file that the reader no longer has disappears from OUT
            // with the old folder.
            staged_.push_back(kLiveFolder);
            state_.Made("live", key.Value(), 0);
        }
    } else if (fs::exists(out_ / kLiveFolder, ec)) {
        // The reader was not asked for this time, so the copy from an earlier run leaves the site.
        gone_.push_back(kLiveFolder);
        state_.Forget("live");
    }
    return true;
}

// Moves `relative` from the stage into OUT, what stood there into the stage's bin.
bool LibraryBuild::Put(const std::string& relative, std::string* why) {
    std::error_code ec;
    const fs::path to = out_ / relative;
    // symlink_status looks at the entry itself, so even a link whose target is gone counts as
    // standing in the way.
    if (fs::exists(fs::symlink_status(to, ec))) {
        const fs::path bin = stage_ / ".old" / relative;
        fs::create_directories(bin.parent_path(), ec);
        // The old part has to move first, because rename cannot put a folder over one that is not
        // empty. It waits in the bin and is deleted with the stage at the end of Run.
        fs::rename(to, bin, ec);
        if (ec) {
            *why = "cannot move " + to.string() + " away: " + ec.message();
            return false;
        }
    }
    fs::create_directories(to.parent_path(), ec);
    fs::rename(stage_ / relative, to, ec);
    if (ec) {
        *why = "cannot move " + (stage_ / relative).string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The staged parts into OUT, what left it into the bin; then the shared files no page uses.
bool LibraryBuild::Commit() {
    std::error_code ec;
    std::string why;
    // Needed for a first run, where OUT may not exist. OUT itself comes first, since the others
    // lie in it.
    for (const fs::path& folder : {out_, out_ / "assets", out_ / kSearchFolder})
        if (!HostMakeFolder(folder.string(), &why)) {
            Fail("cannot make " + folder.string() + ": " + why);
            return false;
        }
    for (const fs::directory_entry& entry : fs::directory_iterator(stage_ / "assets", ec)) {
        const std::string name = entry.path().filename().string();
        // A file already in OUT under the same name is kept, as names follow the contents. The
        // stage's copy is left behind and goes with the stage.
        if (!fs::exists(out_ / "assets" / name, ec)) staged_.push_back("assets/" + name);
    }
    for (const std::string& relative : staged_)
        if (!Put(relative, &why)) {
            Fail(why);
            return false;
        }
    for (const std::string& relative : gone_) {
        const fs::path bin = stage_ / ".old" / relative;
        fs::create_directories(bin.parent_path(), ec);
        fs::rename(out_ / relative, bin, ec);
    }
    // Unchanged issues count too, through the asset names Plan took from the state; their files
    // would otherwise be deleted although their pages still need them. The sweep comes last, after
    // the new pages have replaced the old.
    std::set<std::string> used;
    for (const Planned& p : issues_) used.insert(p.assets.begin(), p.assets.end());
    used.insert(ContentName("site", ".css", SiteStylesheet()));
    used.insert(ContentName("site", ".js", SiteScript()));
    for (const fs::directory_entry& entry : fs::directory_iterator(out_ / "assets", ec)) {
        std::string name = entry.path().filename().string();
        // "cover-x.png.gz" is judged as "cover-x.png", so a compressed copy stays or goes with its
        // original.
        if (name.ends_with(".gz")) name.resize(name.size() - 3);
        if (!used.count(name)) fs::remove(entry.path(), ec);
    }
    return true;
}

// Settles the paths, checks the list and the target, plans, stages, commits and only then saves
// the state. Up to the commit nothing in OUT is changed, so an error before it leaves the site as
// it was.
int LibraryBuild::Run() {
    std::error_code ec;
    listPath_ = fs::absolute(options_.list, ec);
    listDir_ = listPath_.parent_path();
    out_ = fs::absolute(options_.out, ec).lexically_normal();
    // A path given as "/srv/site/" keeps its final slash and has an empty last name. Its parent is
    // "/srv/site", which the stage's name and the default work folder need.
    if (out_.filename().empty()) out_ = out_.parent_path();
    work_ = options_.work.empty() ? out_.parent_path() / "work" : fs::absolute(options_.work, ec);

    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(listPath_.string(), kProjectInput, &bytes, &why))
        return ToolError("library", "cannot read %s: %s", options_.list.c_str(), why.c_str());
    std::vector<ListProblem> problems;
    ParseLibraryList(std::string(bytes.begin(), bytes.end()), &list_, &problems);
    for (const ListProblem& p : problems) Problem(p.line, p.message);
    // Said only when parsing found nothing wrong, so a list whose lines were all refused does not
    // get this message on top.
    if (list_.issues.empty() && problems.empty()) Problem(0, "names no issue");
    if (!options_.live.empty() && !CheckLiveReader(options_.live, &why)) return ToolError("library", "%s", why.c_str());
    if (fs::exists(out_, ec) && !fs::is_directory(out_, ec))
        return ToolError("library", "%s exists and is not a folder", options_.out.c_str());
    if (!fs::is_directory(out_.parent_path(), ec))
        return ToolError("library", "%s: its folder %s does not exist", options_.out.c_str(), out_.parent_path().c_str());
    // Made only after the checks above, so a mistyped command leaves no new folder behind.
    fs::create_directories(work_, ec);
    if (ec) return ToolError("library", "cannot make %s: %s", work_.c_str(), ec.message().c_str());
    const std::string statePath = (work_ / kStateFile).string();
    // OUT is the site this work folder's library made, else a new or empty folder: then nothing
    // in it is ours, and nothing of the state is there.
    const std::string sitePath = (work_ / kSiteFile).string(), site = out_.string() + "\n";
    std::vector<uint8_t> made;
    // The recorded path must match exactly, line end included. A site moved elsewhere is therefore
    // not recognised, and the work folder must not be used for a second site.
    const bool ours = ReadInput(sitePath, kProjectInput, &made, &why) && std::string(made.begin(), made.end()) == site;
    const bool empty = !fs::exists(out_, ec) || fs::is_empty(out_, ec);
    if (!ours && !empty)
        return ToolError("library", "%s holds files that this library did not make (%s names another site or none); "
                         "name a new or empty folder", options_.out.c_str(), (work_ / kSiteFile).c_str());
    // The state's path is passed only if OUT holds this library's site. Had OUT been emptied, the
    // state would describe files that are no longer there.
    if (state_.Load(ours && !empty ? statePath : "", ToolIdentity(), &why) == BuildState::DROPPED)
        std::fprintf(stderr, "jqtool library: %s: the library's state cannot be used (%s); everything is made anew\n",
                     statePath.c_str(), why.c_str());
    // The issues the list names well are read too, so that one run tells every problem.
    if (!Plan()) return ToolError("library", "%d problem%s in %s; nothing written", problems_, problems_ == 1 ? "" : "s", options_.list.c_str());


    bool ok = Stage();
    int exported = 0;
    for (const Planned& p : issues_) exported += p.redo;
    if (ok) {
        Shelf shelf;
        shelf.list = list_;
        for (const Planned& p : issues_) shelf.issues.push_back(p.shelf);
        // Sorts the shelf's own copies; `issues_` keeps the list's order, on which the keys of the
        // search bundles depend.
        SortNewestFirst(&shelf.issues);
        shelf.stylesheet = ContentName("site", ".css", SiteStylesheet());
        shelf.script = ContentName("site", ".js", SiteScript());
        shelf.search = !options_.pagefind.empty();
        shelf.live = !options_.live.empty();
        std::string bundles = "[";
        // A size above 1 means something follows the opening bracket, so a comma is due. Bundles
        // en and fr give ["en/","fr/"].
        for (const std::string& b : bundles_) bundles += std::string(bundles.size() > 1 ? "," : "") + "\"" + b + "/\"";
        bundles += "]\n";
        struct Page {
            std::string relative, text;
        } pages[] = {{"index.html", ShelfHtml(shelf)},
                     {"feed.xml", ShelfFeed(shelf)},
                     {"sitemap.xml", ShelfSitemap(shelf)},
                     {"robots.txt", list_.url.empty() ? "" : "User-agent: *\nAllow: /\nSitemap: " + list_.url + "sitemap.xml\n"},
                     {std::string(kSearchFolder) + "/" + kBundleList, shelf.search ? bundles : ""}};
        for (const Page& page : pages) {
            const std::string step = "page " + page.relative;
            // The text itself is the key: the pages are composed on every run, but one is staged
            // only if its text differs or its file is missing.
            const uint64_t hash = Hasher().Add(page.text).Value();
            // An empty text means the page is not wanted, as robots.txt without an address or the
            // bundle list without Pagefind. The state must be asked before the step is forgotten,
            // for it alone tells that an earlier run made the page.
            if (page.text.empty()) {
                if (state_.Find(step)) gone_.push_back(page.relative), gone_.push_back(page.relative + ".gz");
                state_.Forget(step);
                continue;
            }
            if (state_.Fresh(step, hash) && fs::is_regular_file(out_ / page.relative, ec)) continue;
            if (!WriteStaged(page.relative, page.text, page.relative != "robots.txt")) {
                ok = false;
                break;
            }
            state_.Made(step, hash, 0);
        }
        // The shared stylesheet and script, for the shelf when no issue was exported.
        for (const auto& [name, text] : {std::pair{shelf.stylesheet, SiteStylesheet()}, std::pair{shelf.script, SiteScript()}})
            if (ok && !fs::exists(out_ / "assets" / name, ec) && !fs::exists(stage_ / "assets" / name, ec)) {
                uint64_t size = 0;
                if (!WriteOutput((stage_ / "assets" / name).string(), text, &why) ||
                    !WriteGzipCopy((stage_ / "assets" / name).string(), text, &size, &why)) {
                    Fail("cannot write " + (stage_ / "assets" / name).string() + ": " + why);
                    ok = false;
                }
            }
    }
    if (ok && !failed_) ok = Commit();
    // Read after Commit, which adds new shared files to `staged_`, and used only for the closing
    // message.
    const bool changed = !staged_.empty() || !gone_.empty();
    // Removes the bin too, so the replaced parts of the site are finally deleted here. It happens
    // on failure as well, leaving no stage behind.
    fs::remove_all(stage_, ec);
    if (!ok || failed_ || problems_) {
        if (problems_) ToolError("library", "%d problem%s; nothing written", problems_, problems_ == 1 ? "" : "s");
        return 1;
    }
    // Reached only after a successful commit. A run that fails returns before the state is saved,
    // so the stored one still speaks of the last run that finished.
    for (const Planned& p : issues_) SaveIssueState(p);
    // What this run made or used stays in the state (the files it hashed: the archives and the
    // live reader's), and nothing else.
    std::vector<std::string> steps = {"live"};
    for (const Planned& p : issues_) {
        steps.push_back("issue " + IssueFolder(p.listed.number));
        steps.push_back("facts " + IssueFolder(p.listed.number));
    }
    for (const std::string& b : bundles_) steps.push_back("search " + b);
    // The last name spells out kSearchFolder and kBundleList; if either constant changes, this
    // text must follow, or the step is not among those kept.
    for (const char* page : {"index.html", "feed.xml", "sitemap.xml", "robots.txt", "search/bundles.json"})
        steps.push_back(std::string("page ") + page);
    for (const std::string& step : steps) state_.Keep(step);
    state_.DropUnused();
    // The site's record is written only when OUT was not yet known as ours. If that fails the
    // state is not saved either, since the second half is then skipped.
    if ((!ours && !WriteOutput(sitePath, site, &why)) || !state_.Save(statePath, &why))
        return ToolError("library", "cannot write the state in %s", work_.c_str());
    std::printf("library: %zu issue%s, %d exported%s%s -> %s\n", issues_.size(), issues_.size() == 1 ? "" : "s", exported,
                bundles_.empty() ? "" : (", search in " + std::to_string(bundles_.size()) + " language" +
                                         (bundles_.size() == 1 ? "" : "s")).c_str(),
                changed ? "" : ", nothing changed", out_.c_str());
    return 0;
}

}  // namespace

// A fresh object for each call, so no list, counter or state carries over from one library to the
// next. Returns 0 on success.
int BuildLibrary(const LibraryOptions& options) {
    LibraryBuild build(options);
    return build.Run();
}
