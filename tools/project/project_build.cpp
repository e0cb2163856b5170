// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/project_build.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "app/screen.h"
#include "format/archive.h"
#include "format/document.h"
#include "machine/host_text.h"
#include "tools/archive/host_archive.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"
#include "tools/codepage/code_page.h"
#include "tools/docs/doc_compiler.h"
#include "tools/export/web_settings.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/font_builder.h"
#include "tools/pictures/picture_convert.h"
#include "tools/pictures/png_io.h"
#include "tools/project/build_state.h"
#include "tools/project/closing_text.h"
#include "tools/project/manifest.h"
#include "tools/spelling/spelling.h"

namespace fs = std::filesystem;

namespace {

// A document compiled for the build: its errors and warnings, each at its FILE:LINE:COLUMN,
// join the build's.
bool CompileForProject(const std::string& path, const DocCompileOptions& options, DocCompileResult* result,
                       std::vector<DocDiagnostic>* diagnostics) {
    // The diagnostics are joined whether or not the compile succeeded, so the warnings of a good
    // document come through as well.
    bool ok = CompileDocumentFile(path, options, result);
    diagnostics->insert(diagnostics->end(), result->diagnostics.begin(), result->diagnostics.end());
    return ok;
}

// Folds A to Z alone, whatever the locale; other letters keep their case.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

int32_t Int(const std::string& field) {
    return static_cast<int32_t>(KeptNumber(field));
}

// A warning kept with a step in the state, said again by every build that takes the step's output
// as it is: "warning", the file, line, column, kind and message.
std::string KeptWarning(const DocDiagnostic& d) {
    return KeptLine({"warning", d.file, std::to_string(d.line), std::to_string(d.column), d.kind, d.message});
}

bool ReadKeptWarning(const std::string& line, DocDiagnostic* d) {
    std::vector<std::string> f = KeptFields(line);
    if (f.size() != 6 || f[0] != "warning") return false;
    *d = DocDiagnostic{DocDiagnostic::WARNING, f[1], Int(f[2]), Int(f[3]), f[5], f[4]};
    return true;
}

// Lower case lets COVER.PNG pass for .png in Sources.
std::string Extension(const fs::path& path) {
    return Lower(path.extension().string());
}

// A file in a folder, as fs::path would join them.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The tool that made the work folder: a build of another jqtool makes everything anew.
std::string ToolIdentity() {
    // Size and modification time stand for the program's content. The string goes into the loading
    // of the state and into the step keys, so a rebuilt jqtool does not match the keys of the one
    // before.
    struct stat st;
    if (stat("/proc/self/exe", &st) != 0) return "unknown";
    return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// `path` is `folder` or lies below it; both canonical.
bool Within(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

fs::path Canonical(const std::string& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::path(path).lexically_normal() : canonical;
}

// One entry of the archive: where its plain bytes lie and what they hash to.
struct Entry {
    std::string name;     // the resource name
    std::string source;   // the file it comes from, for messages
    std::string file;     // its plain bytes
    uint64_t hash = 0;
    std::string step;     // the step that made `file` in the work folder; empty for a tune
};

// A compiled document: the anchors it offers and asks for, the source lines of its pictures and
// links (for the checker's messages), and the compiler's warnings.
struct Document {
    std::string name, source, file;
    // From an anchor's name to the page it landed on.
    std::map<std::string, int32_t> anchors;
    std::vector<AnchorLink> links;
    // One inner list for each page, in page order.
    std::vector<std::vector<int>> pictureLines, linkLines;
    std::vector<DocDiagnostic> warnings;
    std::vector<uint8_t> bytes;   // when compiled in this build or read for its anchors
    // False for a reused document until ResolveAnchors needs its bytes.
    bool loaded = false;
};

// What a compiled document was laid out with: the fonts whose widths it read (bit f - 1 for font
// f) and the pictures it places, by their lower-case names.
struct DocumentUses {
    int fonts = 0;
    std::vector<std::string> pictures;
};

DocumentUses UsesOf(const DocCompileResult& compiled) {
    DocumentUses uses{compiled.fontsUsed, {}};
    std::set<std::string> names;
    ByteView view(compiled.document.data(), compiled.document.size());
    for (int32_t p = 1; p <= compiled.pages; p++) {
        int32_t record = -1;
        PageRecords records;
        if (!FindPageRecord(view, p, &record)) continue;
        ReadPageRecords(view, record, &records);
        for (const PictureRecord& picture : records.pictures) names.insert(Lower(picture.name.name));
    }
    uses.pictures.assign(names.begin(), names.end());
    return uses;
}

// While a long build works, a line a second says where it is; a short one says nothing.
class Progress {
public:
    explicit Progress(bool on) : on_(on) {}
    void At(const char* step, size_t done, size_t total) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - said_ < std::chrono::seconds(1)) return;
        said_ = now;
        if (total)
            std::printf("build: %s, %zu of %zu\n", step, done, total);
        else
            std::printf("build: %s\n", step);
        std::fflush(stdout);
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point said_ = std::chrono::steady_clock::now();
};

class ProjectBuilder {
public:
    explicit ProjectBuilder(const BuildOptions& options) : options_(options) {}

    BuildResult Run() {
        BuildPaths(options_, &result_.out, &result_.work);
        std::error_code ec;
        if (!fs::is_directory(options_.project, ec)) {
            Error(options_.project, "no such folder");
            return Finish();
        }
        if (!ReadManifest(options_.project, result_.work, &manifest_, &result_.diagnostics)) return Finish();
        if (!OutIsNoSource() || !PrepareWork()) return Finish();
        LoadState();
        if (!SourceFoldersInside()) return Finish();
        ran_ = true;
        Pictures();
        Tidy({"pictures"});   // before the documents look for theirs
        Fonts();
        Documents();
        ClosingText();
        CodePageEntry();
        WebEntry();
        Music();
        ResolveAnchors();
        if (!ErrorCount(result_.diagnostics)) Pack();
        return Finish();
    }

private:
    std::string StatePath() const { return (fs::path(work_) / kStateName).string(); }
    std::string Work(const std::string& step) const { return Join(work_, step); }
    std::string PackedStep(const std::string& name) const {
        return (options_.fast ? "packed-fast/" : "packed/") + name;
    }

    void Error(const std::string& file, const std::string& message, int line = 0, int column = 0) {
        result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::ERROR, file, line, column, message});
    }

    // ---- the work folder ----

    // The work folder is the build's own: made by it, or marked by its state. A link, a folder
    // that holds the project or its sources, and an unmarked folder that holds anything but the
    // sources the manifest takes from it are refused, so that nothing of anyone else's is
    // written over or removed.
    // OUT is written over whatever regular file stands there: never over one of the project's
    // sources, nor into a folder of them.
    bool OutIsNoSource() {
        const fs::path out = Canonical(result_.out);
        auto refuse = [&](const std::string& source) {
            Error(result_.out, "is the project's source " + source + "; name another file for the issue (jqtool build DIR OUT)");
            return false;
        };
        for (const std::string* file : {&manifest_.path, &manifest_.closing})
            if (Canonical(*file) == out) return refuse(*file);
        for (const FontRecipe& font : manifest_.fonts)
            if (!font.source.empty() && Canonical(font.source) == out) return refuse(font.source);
        for (const std::string* folder : {&manifest_.docs, &manifest_.pictures, &manifest_.music})
            if (Within(out, Canonical(*folder)))
                return refuse("folder " + *folder);
        return true;
    }

    bool PrepareWork() {
        const std::string& work = result_.work;
        auto refuse = [&](const std::string& why) {
            Error(work, "the work folder " + why);
            return false;
        };
        struct stat st;
        const bool exists = lstat(work.c_str(), &st) == 0;
        if (exists && S_ISLNK(st.st_mode))
            return refuse("is a link; the build works in a folder of its own (--work FOLDER names another)");
        if (exists && !S_ISDIR(st.st_mode)) return refuse("is not a folder");
        const fs::path folder = Canonical(work);
        if (Within(Canonical(options_.project), folder))
            return refuse("is the project folder or holds it; name another with --work FOLDER");
        // Sources made for the build may lie in the work folder ($WORK/png); only there.
        std::set<std::string> theirs;
        for (const std::string* source : {&manifest_.docs, &manifest_.pictures, &manifest_.music, &manifest_.closing}) {
            const fs::path path = Canonical(*source);
            if (!Within(path, folder)) continue;
            const std::string first = path == folder ? "" : path.lexically_relative(folder).begin()->string();
            if (first.empty() || OwnWorkName(first))
                return refuse("holds the build's own files where the manifest has sources: " + *source);
            theirs.insert(first);
        }
        if (!exists) {
            std::error_code ec;
            fs::create_directories(work, ec);
            if (ec) return refuse("cannot be made: " + ec.message());
        } else if (!Marked(work)) {
            std::error_code ec;
            for (const fs::directory_entry& e : fs::directory_iterator(work, ec))
                if (!theirs.count(e.path().filename().string()))
                    return refuse("was not made by jqtool build and holds '" + HostQuoted(e.path().filename().string()) +
                                  "'; name an empty or a new folder with --work FOLDER");
        }
        work_ = work;
        for (const char* sub : kWorkFolders) {
            std::string path = Work(sub), why;
            if (!HostMakeFolder(path, &why)) {
                Error(path, "cannot make the work folder: " + why);
                work_.clear();
                return false;
            }
        }
        return true;
    }

    // A folder holds a build's state: the build made it.
    static bool Marked(const std::string& work) {
        const std::string path = (fs::path(work) / kStateName).string();
        struct stat st;
        std::vector<uint8_t> head;
        std::string why;
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && HostReadHead(path, 64, &head, &why) &&
               BuildState::IsState(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    }

    // A state that cannot be read is said once and forgotten: everything is made anew. The work
    // folder is marked as the build's at once.
    void LoadState() {
        std::string why;
        BuildState::Loaded loaded = state_.Load(StatePath(), tool_, &why);
        if (loaded == BuildState::DROPPED)
            result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::WARNING, StatePath(), 0, 0,
                                                        "the build's state cannot be used (" + why +
                                                            "); everything is made anew"});
        if (loaded != BuildState::READ) state_.Save(StatePath(), &why);
    }

    // The project's folders and the closing text lie inside the project (or the work folder),
    // links or not.
    bool SourceFoldersInside() {
        roots_ = {Canonical(options_.project), Canonical(work_)};
        bool inside = true;
        for (const std::string* source : {&manifest_.docs, &manifest_.pictures, &manifest_.music, &manifest_.closing}) {
            std::error_code ec;
            if (!fs::exists(*source, ec)) continue;
            if (!Inside(*source)) {
                Error(*source, "leads outside the project through a link; sources are files inside it");
                inside = false;
            }
        }
        return inside;
    }

    bool Inside(const std::string& path) const {
        std::error_code ec;
        fs::path real = fs::canonical(path, ec);
        return !ec && (Within(real, roots_[0]) || Within(real, roots_[1]));
    }

    // The files of a folder with one of the endings, sorted by name: regular files, and links
    // that lead to a regular file inside the project (one that leads out is an error).
    std::vector<std::string> Sources(const std::string& folder, std::initializer_list<const char*> extensions) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            std::error_code ignored;
            if (!e.is_regular_file(ignored)) continue;
            const std::string name = e.path().filename().string();
            const size_t dot = name.rfind('.');
            const std::string ending = dot == std::string::npos || dot == 0 ? "" : Lower(name.substr(dot));
            if (std::find_if(extensions.begin(), extensions.end(), [&](const char* x) { return ending == x; }) ==
                extensions.end())
                continue;
            if (e.is_symlink(ignored) && !Inside(e.path().string()))
                Error(e.path().string(), "is a link to a file outside the project; sources are files inside it");
            else
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Outputs the state names in the folders that this build did not keep are removed, and no
    // other file there is touched, so that no document finds a picture that is gone.
    void Tidy(std::initializer_list<std::string_view> folders) {
        for (const std::string& output : state_.Unkept(folders)) {
            const std::string path = Work(output);
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
            state_.Forget(output);
        }
    }

    // A build that ran its steps keeps in the state only what it made or used, and removes the
    // outputs of what went; a failed one keeps the last archive's and the packed entries' steps,
    // so that undoing the mistake costs nothing.
    BuildResult Finish() {
        if (ran_) {
            state_.Keep("archive");
            for (const Entry& e : entries_) {
                state_.Keep("packed/" + e.name);
                state_.Keep("packed-fast/" + e.name);
            }
            Tidy({"fonts", "docs", "packed", "packed-fast"});
            state_.DropUnused();
            Accept();
        }
        std::string why;
        if (!work_.empty() && !state_.Save(StatePath(), &why)) Error(StatePath(), "cannot write: " + why);
        result_.ok = !ErrorCount(result_.diagnostics);
        result_.entries = static_cast<int>(entries_.size());
        result_.codepage = manifest_.codepage;
        for (const Document& d : documents_) result_.documents.push_back(BuiltDocument{d.name, d.source});
        return std::move(result_);
    }

    // Whether the manifest's `accepted` takes warning d: its kind, and its file in the place (a file
    // or folder of the project), at the line when one is given.
    bool Accepts(const AcceptedWarning& accepted, const DocDiagnostic& d) const {
        if (d.severity != DocDiagnostic::WARNING || d.kind != accepted.kind) return false;
        if (accepted.line != 0 && d.line != accepted.line) return false;
        std::string place = fs::path(accepted.place).lexically_normal().generic_string();
        while (place.size() > 1 && place.back() == '/') place.pop_back();
        const std::string file =
            fs::path(d.file).lexically_normal().lexically_relative(fs::path(options_.project).lexically_normal()).generic_string();
        return place == "." || file == place || file.rfind(place + "/", 0) == 0;
    }

    // The warnings the manifest accepts are counted, not said. An accept that takes none, in a
    // build that got as far as its check, is said (it may be misspelt, or what it accepted gone).
    void Accept() {
        std::vector<DocDiagnostic> said;
        std::vector<bool> used(manifest_.accepted.size(), false);
        for (const DocDiagnostic& d : result_.diagnostics) {
            bool taken = false;
            for (size_t k = 0; k < manifest_.accepted.size(); k++)
                if (Accepts(manifest_.accepted[k], d)) taken = used[k] = true;
            (taken ? result_.accepted : said).push_back(d);
        }
        result_.diagnostics = said;
        if (ErrorCount(said) > 0) return;
        for (size_t k = 0; k < manifest_.accepted.size(); k++) {
            if (used[k]) continue;
            const AcceptedWarning& a = manifest_.accepted[k];
            result_.diagnostics.push_back(DocDiagnostic{
                DocDiagnostic::WARNING, manifest_.path, a.manifestLine, 0,
                "'accept: " + a.kind + " " + a.place + (a.line ? ":" + std::to_string(a.line) : "") +
                    "' accepts no warning of this build" + DidYouMean(a.kind, WarningKinds())});
        }
    }

    // The entry a source makes: a resource name the archive can hold, and only once.
    bool Name(const std::string& name, const std::string& source) {
        if (name.size() > static_cast<size_t>(ARCHIVE_NAME_LENGTH) || !PlainFileName(name.c_str())) {
            Error(source, "its entry name '" + HostQuoted(name) + "' is longer than 12 characters or no plain file name");
            return false;
        }
        auto [it, fresh] = names_.emplace(Lower(name), source);
        if (!fresh) {
            Error(source, "its entry name '" + name + "' is also made from " + it->second);
            return false;
        }
        return true;
    }

    // A source's content hash; an error when it cannot be read.
    bool Hash(const std::string& path, uint64_t* hash) {
        if (state_.FileHash(path, hash)) return true;
        Error(path, "cannot read");
        return false;
    }

    // The output of a step when it is still the one its inputs made: its step, kept, and its
    // content hash; nullptr otherwise. `last` is the step as the state has it.
    BuildState::Step* Reuse(BuildState::Step* last, const std::string& step, uint64_t key, uint64_t* hash) {
        if (!last || last->key != key || !state_.Intact(last, Work(step))) return nullptr;
        last->kept = true;
        *hash = last->hash;
        return last;
    }
    BuildState::Step* Reuse(const std::string& step, uint64_t key, uint64_t* hash) {
        return Reuse(state_.Find(step), step, key, hash);
    }

    // The output of a step, written unless the work folder holds those bytes already (a state
    // that was lost costs the work, not the writes). Its step, or nullptr when it failed.
    BuildState::Step* Made(const std::string& step, uint64_t key, const std::vector<uint8_t>& bytes,
                           const std::string& remade, uint64_t* hash) {
        const std::string output = Work(step);
        std::string why;
        if (!SameBytes(output, bytes) && !WriteOutput(output, bytes, &why)) {
            Error(output, "cannot write: " + why);
            state_.Forget(step);
            return nullptr;
        }
        *hash = Hasher().Add(bytes.data(), bytes.size()).Value();
        if (!remade.empty()) result_.remade.push_back(remade);
        BuildState::Step* made = &state_.Made(step, key, *hash);
        state_.Wrote(made, output);
        return made;
    }

    static bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        struct stat st;
        std::vector<uint8_t> there;
        std::string why;
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size() &&
               ReadInput(path, kEntryInput, &there, &why) && there == bytes;
    }

    // A key starts from the tool's identity and the kind of step, so that the same input bytes
    // used by two kinds of step make different keys.
    Hasher Key(const char* kind) const {
        Hasher key;
        key.Add(tool_).Add(std::string(kind));
        return key;
    }

    // ---- the steps ----

    void Pictures() {
        const std::vector<std::string> files = Sources(manifest_.pictures, {".png", ".btm"});
        for (const std::string& file : files) {
            progress_.At("pictures", size_t(&file - files.data()), files.size());
            const bool png = Lower(file.substr(file.rfind('.'))) == ".png";
            std::string name = file.substr(0, file.rfind('.')) + ".btm", path = Join(manifest_.pictures, file);
            uint64_t input;
            if (!Name(name, path) || !Hash(path, &input)) continue;
            Entry entry{name, path, "", 0, "pictures/" + name};
            entry.file = Work(entry.step);
            uint64_t key = Key("picture").Add(input).Add(manifest_.pictureRecipe).Value();
            if (!Reuse(entry.step, key, &entry.hash)) {
                std::vector<uint8_t> bytes;
                std::string why;
                if (png ? !Picture(path, &bytes) : !ReadInput(path, kPictureInput, &bytes, &why)) {
                    if (!png) Error(path, "cannot read: " + why);
                    refusedPictures_.insert(Lower(name));
                    continue;
                }
                if (!Made(entry.step, key, bytes, name, &entry.hash)) continue;
            }
            pictures_[Lower(name)] = entry.hash;
            entries_.push_back(std::move(entry));
        }
    }

    // A PNG as a picture, converted with the manifest's picture options.
    bool Picture(const std::string& path, std::vector<uint8_t>* bytes) {
        PngImage image;
        std::string error;
        if (!ReadPng(path, &image, &error)) {
            Error(path, error);
            return false;
        }
        if (!PictureFromPng(image, manifest_.pictureOptions, bytes, &error)) {
            Error(path, error + " (in " + MANIFEST_NAME + ": 'picture-options: --background #RRGGBB')");
            return false;
        }
        return true;
    }

    void Fonts() {
        int built = 0;
        // The sum calls Font for each f even after one has failed, so that the errors and notes of
        // the others come out in the same build.
        for (int f = 0; f < FONT_COUNT; f++) built += Font(f);
        fontsOk_ = built == FONT_COUNT;
    }

    // Font f, made when its source or recipe changed; its builder's notes are warnings each time.
    bool Font(int f) {
        const FontRecipe& r = manifest_.fonts[f];
        const std::string names[2] = {FONT_GLYPH_NAMES[f], FONT_WIDTH_NAMES[f]};
        const std::string label = "font" + std::to_string(f + 1), step = "fonts/" + names[0];
        const int line = manifest_.fontLines[f];
        uint64_t input;
        if (!Name(names[0], manifest_.path) || !Name(names[1], manifest_.path) || !Hash(r.source, &input)) return false;
        Hasher key = Key("font").Add(input).Add(r.codepage).Add(uint64_t(r.size));
        for (const FontRgb& c : {r.top, r.bottom, r.background, r.shadowColour}) key.Add(uint64_t(c.r << 16 | c.g << 8 | c.b));
        key.Add(uint64_t(r.shadow) << 1 | uint64_t(r.bold));
        Entry glyphs{names[0], manifest_.path, Work(step), 0, step};
        Entry widths{names[1], manifest_.path, Work("fonts/" + names[1]), 0, "fonts/" + names[1]};
        const BuildState::Step* reused = Reuse(glyphs.step, key.Value(), &glyphs.hash);
        reused = Reuse(widths.step, key.Value(), &widths.hash) ? reused : nullptr;
        std::vector<FontFlaw>& flaws = flaws_[f];
        if (reused) {
            for (const std::string& kept : reused->lines) {
                std::vector<std::string> field = KeptFields(kept);
                DocDiagnostic note;
                if (ReadKeptWarning(kept, &note))
                    result_.diagnostics.push_back(note);
                else if (field[0] == "flaw")
                    flaws.push_back(FontFlaw{FontFlaw::Kind(Int(field[1])), uint8_t(Int(field[2])), char32_t(Int(field[3]))});
            }
        } else {
            BuiltFont font;
            std::string error;
            if (!BuildFont(r, &font, &error)) {
                Error(manifest_.path, label + ": " + error, line);
                return false;
            }
            BuildState::Step* made = Made(glyphs.step, key.Value(), font.glyphs, label, &glyphs.hash);
            if (!Made(widths.step, key.Value(), font.widths, "", &widths.hash) || !made) return false;
            for (const std::string& note : font.notes) {
                Warning(line, label + ": " + note, "font-note");
                made->lines.push_back(KeptWarning(result_.diagnostics.back()));
            }
            flaws = font.flaws;
            for (const FontFlaw& flaw : flaws)
                made->lines.push_back(KeptLine({"flaw", std::to_string(flaw.kind), std::to_string(flaw.byte),
                                                std::to_string(uint32_t(flaw.character))}));
        }
        // What a document laid out with this font depends on: its widths and what it cuts.
        Hasher identity;
        identity.Add(widths.hash);
        for (const FontFlaw& flaw : flaws) identity.Add(uint64_t(flaw.kind) << 32 | flaw.byte);
        fontIdentity_[f] = identity.Value();
        entries_.push_back(glyphs);
        entries_.push_back(widths);
        return true;
    }

    void Warning(int line, const std::string& message, const char* kind) {
        result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::WARNING, manifest_.path, line, 0, message, kind});
    }

    // A document's key: its source, the code page and how letters it lacks are taken, its name,
    // and what it was laid out with: the fonts it read and the pictures it places, as they are
    // now. A picture or a font that it does not use changes nothing.
    uint64_t DocumentKey(uint64_t input, const std::string& name, const DocumentUses& uses) const {
        Hasher key = Key("document").Add(input).Add(manifest_.codepage).Add(uint64_t(manifest_.transliterate));
        key.Add(name).Add(uint64_t(uses.fonts));
        for (int f = 0; f < FONT_COUNT; f++)
            if (uses.fonts & 1 << f) key.Add(fontIdentity_[f]);
        for (const std::string& picture : uses.pictures) {
            auto made = pictures_.find(picture);
            key.Add(picture).Add(uint64_t(made != pictures_.end())).Add(made != pictures_.end() ? made->second : 0);
        }
        return key.Value();
    }

    // What the last compile of a document used, as its step keeps it; false when it keeps none.
    static bool KeptUses(const BuildState::Step* step, DocumentUses* uses) {
        if (!step) return false;
        for (const std::string& line : step->lines) {
            std::vector<std::string> f = KeptFields(line);
            if (f[0] != "uses") continue;
            uses->fonts = Int(f[1]);
            uses->pictures.assign(f.begin() + 2, f.end());
            return true;
        }
        return false;
    }

    // Documents are laid out with the fonts' widths: without all five there is nothing to do.
    void Documents() {
        if (!fontsOk_) return;
        const std::vector<std::string> files = Sources(manifest_.docs, {".txt"});
        for (const std::string& file : files) {
            progress_.At("documents", size_t(&file - files.data()), files.size());
            std::string name = file.substr(0, file.rfind('.')) + ".jqa", path = Join(manifest_.docs, file);
            uint64_t input;
            if (!Name(name, path) || !Hash(path, &input)) continue;
            Document doc{name, path, Work("docs/" + name), {}, {}, {}, {}, {}, {}, false};
            Entry entry{name, path, doc.file, 0, "docs/" + name};
            DocumentUses uses;
            BuildState::Step* last = state_.Find(entry.step);
            if (KeptUses(last, &uses) && Reuse(last, entry.step, DocumentKey(input, name, uses), &entry.hash)) {
                ReadDocumentState(*last, &doc);
                result_.diagnostics.insert(result_.diagnostics.end(), doc.warnings.begin(), doc.warnings.end());
            } else {
                DocCompileOptions options;
                options.fontsDir = Work("fonts/");
                options.picturesDir = Work("pictures/");
                options.codepage = manifest_.codepage;
                options.name = name;
                options.transliterate = manifest_.transliterate;
                options.transliterateOption = TRANSLITERATE_OPTION;
                options.pictureSources = manifest_.pictures;
                options.refusedPictures = refusedPictures_;
                DocCompileResult compiled;
                if (!CompileForProject(path, options, &compiled, &result_.diagnostics)) continue;
                doc.anchors = compiled.anchors;
                doc.links = compiled.anchorLinks;
                doc.pictureLines = compiled.pictureLines;
                doc.linkLines = compiled.linkLines;
                for (const DocDiagnostic& d : compiled.diagnostics)
                    if (d.severity == DocDiagnostic::WARNING) doc.warnings.push_back(d);
                FlawWarnings(compiled, &doc);
                doc.bytes = compiled.document;
                doc.loaded = true;
                uses = UsesOf(compiled);
                BuildState::Step* made = Made(entry.step, DocumentKey(input, name, uses), doc.bytes, name, &entry.hash);
                if (!made) continue;
                WriteDocumentState(doc, uses, made);
            }
            entries_.push_back(std::move(entry));
            documents_.push_back(std::move(doc));
        }
    }

    // Characters that a font does not show whole, where the document draws them in it: one warning
    // for each font, character and flaw, at the first line that draws it.
    void FlawWarnings(const DocCompileResult& compiled, Document* doc) {
        std::set<const FontFlaw*> told;
        for (const PlacedChar& c : compiled.chars) {
            if (c.font < 1 || c.font > FONT_COUNT) continue;
            for (const FontFlaw& flaw : flaws_[c.font - 1]) {
                if (flaw.byte != c.code || !told.insert(&flaw).second) continue;
                const int f = c.font - 1;
                std::string message = "font" + std::to_string(c.font) + ": " + DescribeChar(flaw.character) + " is " +
                                      flaw.What(manifest_.fonts[f]);
                if (flaw.kind != FontFlaw::MISSING)
                    message += "; a smaller --size on line " + std::to_string(manifest_.fontLines[f]) + " of " +
                               MANIFEST_NAME + " keeps it whole";
                DocDiagnostic d{DocDiagnostic::WARNING, doc->source, c.line, 0, message,
                                flaw.kind == FontFlaw::MISSING ? "missing-glyph" : "cut-glyph"};
                doc->warnings.push_back(d);
                result_.diagnostics.push_back(d);
            }
        }
    }

    // What the state keeps of a document with its step: what it was laid out with, its anchors,
    // anchor links, the source lines of each page's pictures and links, and the compiler's
    // warnings.
    static void WriteDocumentState(const Document& doc, const DocumentUses& uses, BuildState::Step* step) {
        std::string line = KeptLine({"uses", std::to_string(uses.fonts)});
        for (const std::string& picture : uses.pictures) line += "\t" + KeptLine({picture});
        step->lines.push_back(line);
        for (const auto& [anchor, page] : doc.anchors) step->lines.push_back(KeptLine({"anchor", anchor, std::to_string(page)}));
        for (const AnchorLink& link : doc.links) {
            line = KeptLine({"link", link.document, link.anchor, std::to_string(link.line), std::to_string(link.column)});
            for (size_t offset : link.offsets) line += "\t" + std::to_string(offset);
            step->lines.push_back(line);
        }
        for (const auto* list : {&doc.pictureLines, &doc.linkLines})
            for (const std::vector<int>& page : *list) {
                line = list == &doc.pictureLines ? "pictures" : "links";
                for (int n : page) line += "\t" + std::to_string(n);
                step->lines.push_back(line);
            }
        for (const DocDiagnostic& d : doc.warnings) step->lines.push_back(KeptWarning(d));
    }

    static void ReadDocumentState(const BuildState::Step& step, Document* doc) {
        for (const std::string& line : step.lines) {
            std::vector<std::string> f = KeptFields(line);
            if (f[0] == "anchor") {
                doc->anchors[f[1]] = Int(f[2]);
            } else if (f[0] == "link") {
                AnchorLink link{f[1], f[2], Int(f[3]), Int(f[4]), {}};
                for (size_t k = 5; k < f.size(); k++) link.offsets.push_back(static_cast<size_t>(KeptNumber(f[k])));
                doc->links.push_back(link);
            } else if (f[0] == "pictures" || f[0] == "links") {
                std::vector<int>& page = (f[0] == "pictures" ? doc->pictureLines : doc->linkLines).emplace_back();
                for (size_t k = 1; k < f.size(); k++) page.push_back(Int(f[k]));
            } else if (DocDiagnostic d; ReadKeptWarning(line, &d)) {
                doc->warnings.push_back(d);
            }
        }
    }

    // Links to other documents' anchors get the pages those anchors landed on. A document that
    // did not compile has said so: links to it are not errors of their own.
    void ResolveAnchors() {
        std::map<std::string, const Document*> byName;
        for (const Document& d : documents_) byName[Lower(d.name)] = &d;
        for (Document& doc : documents_) {
            if (doc.links.empty()) continue;
            std::string why;
            if (!doc.loaded && !(doc.loaded = ReadInput(doc.file, kDocumentInput, &doc.bytes, &why))) {
                Error(doc.file, "cannot read: " + why);
                continue;
            }
            std::vector<uint8_t> before = doc.bytes;
            for (const AnchorLink& link : doc.links) {
                auto target = byName.find(Lower(link.document));
                std::string where = "the link to " + link.document + "#" + link.anchor + ": ";
                if (target == byName.end()) {
                    if (!names_.count(Lower(link.document)))
                        Error(doc.source, where + "the project has no document " + link.document, link.line,
                              link.column);
                    continue;
                }
                auto anchor = target->second->anchors.find(link.anchor);
                if (anchor == target->second->anchors.end()) {
                    Error(doc.source,
                          where + link.document + " has no '@anchor " + link.anchor + "'" +
                              AnchorHint(link.anchor, target->second->anchors),
                          link.line, link.column);
                    continue;
                }
                for (size_t offset : link.offsets) SetLinkPage(&doc.bytes, offset, anchor->second);
            }
            if (doc.bytes == before) continue;
            const std::string step = "docs/" + doc.name;
            const BuildState::Step* last = state_.Find(step);
            uint64_t key = last ? last->key : 0;
            std::vector<std::string> lines = last ? last->lines : std::vector<std::string>();
            for (Entry& entry : entries_)
                if (entry.name == doc.name)
                    if (BuildState::Step* made = Made(step, key, doc.bytes, "", &entry.hash)) made->lines = lines;
        }
    }

    void ClosingText() {
        const std::string path = manifest_.closing;
        uint64_t input;
        if (!Name(CLOSING_TEXT, path) || !Hash(path, &input)) return;
        Entry entry{CLOSING_TEXT, path, Work(CLOSING_TEXT), 0, CLOSING_TEXT};
        const ClosingTextOptions options{manifest_.codepage, manifest_.transliterate, TRANSLITERATE_OPTION};
        uint64_t key = Key("closing").Add(input).Add(options.codepage).Add(uint64_t(options.transliterate)).Value();
        if (const BuildState::Step* reused = Reuse(CLOSING_TEXT, key, &entry.hash)) {
            for (const std::string& line : reused->lines)
                if (DocDiagnostic d; ReadKeptWarning(line, &d)) result_.diagnostics.push_back(d);
            entries_.push_back(entry);
            return;
        }
        std::vector<uint8_t> text, bytes;
        std::string why;
        if (!ReadInput(path, kProjectInput, &text, &why)) {
            Error(path, "cannot read: " + why);
            return;
        }
        const size_t said = result_.diagnostics.size();
        if (!EncodeClosingText(path, std::string(text.begin(), text.end()), options, &bytes, &result_.diagnostics)) return;
        BuildState::Step* made = Made(CLOSING_TEXT, key, bytes, CLOSING_TEXT, &entry.hash);
        if (!made) return;
        for (size_t k = said; k < result_.diagnostics.size(); k++) made->lines.push_back(KeptWarning(result_.diagnostics[k]));
        entries_.push_back(entry);
    }

    // The code page's name, for the tools that read the issue's text.
    void CodePageEntry() {
        const std::string text = CodePageEntryText(manifest_.codepage);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        uint64_t key = Key("codepage").Add(text).Value();
        Entry entry{CODEPAGE_ENTRY, manifest_.path, Work(CODEPAGE_ENTRY), 0, CODEPAGE_ENTRY};
        if (!Name(CODEPAGE_ENTRY, manifest_.path)) return;
        if (Reuse(CODEPAGE_ENTRY, key, &entry.hash) || Made(CODEPAGE_ENTRY, key, bytes, CODEPAGE_ENTRY, &entry.hash))
            entries_.push_back(entry);
    }

    // The web edition's settings, when the manifest gives any.
    void WebEntry() {
        if (manifest_.web.empty()) return;
        const std::string text = WebSettingsText(manifest_.web);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        uint64_t key = Key("web").Add(text).Value();
        Entry entry{WEB_ENTRY, manifest_.path, Work(WEB_ENTRY), 0, WEB_ENTRY};
        if (!Name(WEB_ENTRY, manifest_.path)) return;
        if (Reuse(WEB_ENTRY, key, &entry.hash) || Made(WEB_ENTRY, key, bytes, WEB_ENTRY, &entry.hash))
            entries_.push_back(entry);
    }

    void Music() {
        for (const std::string& name : Sources(manifest_.music, {".xm"})) {
            const std::string path = Join(manifest_.music, name);
            Entry entry{name, path, path, 0, ""};
            if (Name(name, path) && Hash(path, &entry.hash)) entries_.push_back(std::move(entry));
        }
    }

    // ---- packing and checking ----

    // Entry i as stored: from the work folder's packed/ (packed-fast/ for a fast build) when its
    // bytes are the ones packed last.
    bool Stored(const Entry& entry, PackedEntry* out) {
        const std::string step = PackedStep(entry.name), file = Work(step);
        const BuildState::Step* made = state_.Fresh(step, entry.hash);
        std::vector<uint8_t> stored;
        std::string why;
        if (made && made->lines.size() == 1 && ReadInput(file, kEntryInput, &stored, &why) &&
            Hasher().Add(stored.data(), stored.size()).Value() == made->hash) {
            const std::vector<std::string> f = KeptFields(made->lines[0]);
            *out = PackedEntry();
            std::memcpy(out->record.name, entry.name.data(), entry.name.size());
            out->record.flags = static_cast<uint32_t>(Int(f[1]));
            out->record.size = Int(f[2]);
            out->record.packedSize = Int(f[3]);
            const int32_t length = out->record.flags & ARCHIVE_COMPRESSED ? out->record.packedSize : out->record.size;
            if (size_t(length) == stored.size()) {
                out->stored = std::move(stored);
                return true;
            }
        }
        std::vector<uint8_t> plain;
        if (!ReadInput(entry.file, kEntryInput, &plain, &why) || Hasher().Add(plain.data(), plain.size()).Value() != entry.hash) {
            Error(entry.file, "changed or went while the build ran; build again");
            return false;
        }
        if (!PackEntry(entry.name, plain, options_.fast ? Packing::FAST : Packing::BEST, out, &why)) {
            Error(entry.source, entry.name + ": " + why);
            return false;
        }
        if (!SameBytes(file, out->stored) && !WriteOutput(file, out->stored, &why)) return true;   // packed again next time
        BuildState::Step& kept = state_.Made(step, entry.hash, Hasher().Add(out->stored.data(), out->stored.size()).Value());
        kept.lines = {KeptLine({"stored", std::to_string(out->record.flags), std::to_string(out->record.size),
                                std::to_string(out->record.packedSize)})};
        return true;
    }

    void Pack() {
        Hasher archiveKey = Key(options_.fast ? "archive, fast" : "archive");
        for (const Entry& e : entries_) archiveKey.Add(e.name).Add(e.hash);
        uint64_t key = archiveKey.Value(), existing = 0;
        // Up to date only when OUT holds the very bytes this state says it wrote, read anew.
        const BuildState::Step* made = state_.Fresh("archive", key);
        if (made && HashFile(result_.out, &existing) && existing == made->hash) {
            // What the check warned of then still holds.
            for (const std::string& line : made->lines)
                if (DocDiagnostic d; ReadKeptWarning(line, &d)) result_.diagnostics.push_back(d);
            return;
        }
        if (!ArchiveLzoReady()) {
            Error("", "the LZO library failed its initialisation check");
            return;
        }
        std::vector<PackedEntry> packed(entries_.size());
        for (size_t i = 0; i < entries_.size(); i++) {
            progress_.At("packing", i, entries_.size());
            if (!Stored(entries_[i], &packed[i])) return;
        }
        std::vector<uint8_t> bytes = ArchiveBytes(packed);
        if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
            Error(result_.out, "the archive would be larger than 2 GiB");
            return;
        }

        const uint64_t hash = Hasher().Add(bytes.data(), bytes.size()).Value();
        // OUT holds these bytes already (a state that was lost): checked for its warnings, not written.
        if (SameBytes(result_.out, bytes)) {
            if (Check(result_.out)) Archived(key, hash);
            return;
        }

        // Checked before it takes the archive's name; what stands there must be a file to replace.
        const std::string part = result_.out + ".part";
        std::string why;
        if (!HostReplaceable(result_.out)) {
            Error(result_.out, "cannot write: not a regular file");
            return;
        }
        if (!WriteOutput(part, bytes, &why)) {
            Error(part, "cannot write: " + why);
            return;
        }
        if (!Check(part)) {
            std::remove(part.c_str());
            return;
        }
        if (std::rename(part.c_str(), result_.out.c_str()) != 0) {
            Error(result_.out, std::string("cannot write: ") + std::strerror(errno));
            std::remove(part.c_str());
            return;
        }
        Archived(key, hash);
        result_.written = true;
    }

    void Archived(uint64_t key, uint64_t hash) {
        BuildState::Step& step = state_.Made("archive", key, hash);
        for (const DocDiagnostic& d : checkWarnings_) step.lines.push_back(KeptWarning(d));
    }

    // Where the source of an entry the archive lacks would be: the file the maker is to make.
    std::string SourceToMake(const std::string& name) const {
        const fs::path entry(name);
        const std::string extension = Extension(entry), stem = entry.stem().string();
        if (name == CLOSING_TEXT) return manifest_.closing;
        if (extension == ".btm") return (fs::path(manifest_.pictures) / (stem + ".png")).string();
        if (extension == ".jqa") return (fs::path(manifest_.docs) / (stem + ".txt")).string();
        if (extension == ".xm") return (fs::path(manifest_.music) / name).string();
        if (extension == ".jqf" || extension == ".jqs" || name == CODEPAGE_ENTRY) return manifest_.path;
        return options_.project;
    }

    // The archive as the reader would use it. Each problem is put at the source line of the record
    // it is about where the compiler told which, else at the source of the entry it names.
    bool Check(const std::string& path) {
        progress_.At("checking the issue", 0, 0);
        IssueSource source;
        std::string error;
        if (!source.Open(path, &error)) {
            Error(path, error);
            return false;
        }
        CheckOptions options;
        for (const Document& d : documents_) options.sources[d.name] = {d.source, d.pictureLines, d.linkLines};
        CheckReport report = CheckIssue(source, options);
        for (const CheckProblem& problem : report.problems) {
            DocDiagnostic d{problem.error ? DocDiagnostic::ERROR : DocDiagnostic::WARNING, "", 0, 0, problem.text,
                            problem.kind};
            size_t colon = problem.source.rfind(':');
            if (colon != std::string::npos) {
                d.file = problem.source.substr(0, colon);
                d.line = static_cast<int>(std::strtol(problem.source.c_str() + colon + 1, nullptr, 10));
            } else {
                std::string name = Lower(problem.text.substr(0, problem.text.find_first_of(": ")));
                auto from = names_.find(name);
                d.file = from != names_.end() ? from->second : SourceToMake(name);
            }
            result_.diagnostics.push_back(d);
            if (!problem.error) checkWarnings_.push_back(d);
        }
        return report.errors == 0;
    }

    BuildOptions options_;
    Progress progress_{options_.progress};
    BuildResult result_;
    std::string work_, tool_ = ToolIdentity();
    std::vector<fs::path> roots_;   // the project and the work folder, where sources may lie
    BuildState state_;
    ProjectManifest manifest_;
    std::vector<Entry> entries_;
    std::vector<Document> documents_;
    std::unordered_map<std::string, std::string> names_;   // lower-case entry name -> its source
    std::vector<DocDiagnostic> checkWarnings_;   // kept with the archive's step
    std::unordered_map<std::string, uint64_t> pictures_;   // lower-case name -> the picture's hash
    std::set<std::string> refusedPictures_;      // lower-case names of pictures whose source was refused
    uint64_t fontIdentity_[FONT_COUNT] = {};     // what documents laid out with each font depend on
    std::vector<FontFlaw> flaws_[FONT_COUNT];    // what each font does not show whole
    bool ran_ = false, fontsOk_ = false;
};

}  // namespace

// With no out given, the project issue gets its archive in issue and its work folder at
// issue/work. An existing folder as out receives the archive under its usual name; anything else
// is taken as the archive's own path, so dist/new puts the work folder at dist/work.
void BuildPaths(const BuildOptions& options, std::string* out, std::string* work) {
    std::error_code ec;
    *out = options.out.empty()                   ? (fs::path(options.project) / ARCHIVE_NAME).string()
           : fs::is_directory(options.out, ec) ? (fs::path(options.out) / ARCHIVE_NAME).string()
                                                 : options.out;
    fs::path folder = fs::path(*out).parent_path();
    *work = !options.work.empty() ? options.work : (folder / "work").string();
}

// Each call has a builder of its own; what carries over from one build to the next lies on disk,
// in the state file and the work folder.
BuildResult BuildProject(const BuildOptions& options) {
    return ProjectBuilder(options).Run();
}
