#include "tools/project/project_build.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "app/screen.h"
#include "format/archive.h"
#include "tools/archive/host_archive.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"
#include "tools/codepage/code_page.h"
#include "tools/docs/doc_compiler.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/font_builder.h"
#include "tools/pictures/picture_convert.h"
#include "tools/pictures/png_io.h"
#include "tools/project/build_state.h"
#include "tools/project/closing_text.h"
#include "tools/project/manifest.h"

namespace fs = std::filesystem;

namespace {

// A document compiled for the build: its errors and warnings, each at its FILE:LINE:COLUMN,
// join the build's.
bool CompileForProject(const std::string& path, const DocCompileOptions& options, DocCompileResult* result,
                       std::vector<DocDiagnostic>* diagnostics) {
    bool ok = CompileDocumentFile(path, options, result);
    diagnostics->insert(diagnostics->end(), result->diagnostics.begin(), result->diagnostics.end());
    return ok;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A number of the state file; 0 where there is none.
int32_t Number(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The fields of a line of the state between tabs, at most `most`: the last takes the rest.
std::vector<std::string> TabFields(const std::string& line, size_t most) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() + 1 < most) {
        size_t tab = line.find('\t', at);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
    }
    fields.push_back(line.substr(at));
    return fields;
}

std::string Extension(const fs::path& path) {
    return Lower(path.extension().string());
}

// The tool that made the work folder: a build of another jqtool makes everything anew.
std::string ToolIdentity() {
    struct stat st;
    if (stat("/proc/self/exe", &st) != 0) return "unknown";
    return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}


// The files of a folder with one of the extensions, sorted by name.
std::vector<fs::path> Sources(const std::string& folder, std::initializer_list<const char*> extensions) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        if (!e.is_regular_file(ignored)) continue;
        for (const char* ext : extensions)
            if (Extension(e.path()) == ext) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One entry of the archive: where its plain bytes lie and what they hash to.
struct Entry {
    std::string name;     // the resource name
    std::string source;   // the file it comes from, for messages
    std::string file;     // its plain bytes
    uint64_t hash = 0;
};

// A compiled document: the anchors it offers and asks for, the source lines of its pictures and
// links (for the checker's messages), and the compiler's warnings.
struct Document {
    std::string name, source, file;
    std::map<std::string, int32_t> anchors;
    std::vector<AnchorLink> links;
    std::vector<std::vector<int>> pictureLines, linkLines;
    std::vector<DocDiagnostic> warnings;
    std::vector<uint8_t> bytes;   // when compiled in this build or read for its anchors
    bool loaded = false;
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
        // The work folder may be a link the author made; the build's own folders in it may not.
        fs::create_directories(result_.work, ec);
        for (const char* sub : {"pictures", "fonts", "docs", "packed"}) {
            std::string folder = (fs::path(result_.work) / sub).string(), why;
            if (!HostMakeFolder(folder, &why)) {
                Error(folder, "cannot make the work folder: " + why);
                return Finish();
            }
        }
        work_ = result_.work;
        state_.Load(StatePath(), tool_);
        if (!ReadManifest(options_.project, work_, &manifest_, &result_.diagnostics)) return Finish();
        manifestRead_ = true;
        Pictures();
        Tidy({"pictures"});   // before the documents look for theirs
        Fonts();
        Documents();
        ClosingText();
        CodePageEntry();
        Music();
        ResolveAnchors();
        if (!ErrorCount(result_.diagnostics)) Pack();
        return Finish();
    }

private:
    std::string StatePath() const { return (fs::path(work_) / "state.txt").string(); }
    std::string Work(const std::string& sub, const std::string& name) const {
        return (fs::path(work_) / sub / name).string();
    }

    void Error(const std::string& file, const std::string& message, int line = 0, int column = 0) {
        result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::ERROR, file, line, column, message});
    }

    // Outputs of sources that went are removed, so that no document finds a picture that is gone.
    void Tidy(std::initializer_list<const char*> folders) {
        std::set<std::string> keep;
        for (const Entry& e : entries_) {
            keep.insert(fs::path(e.file).lexically_normal().string());
            keep.insert(fs::path(Work("packed", e.name)).lexically_normal().string());
        }
        for (const char* sub : folders) {
            std::error_code ec;
            for (const fs::directory_entry& f : fs::directory_iterator(fs::path(work_) / sub, ec))
                if (!keep.count(f.path().lexically_normal().string())) fs::remove(f.path(), ec);
        }
    }

    BuildResult Finish() {
        if (manifestRead_) Tidy({"fonts", "docs", "packed"});
        std::vector<std::string> files;
        for (const Entry& e : entries_) files.push_back(e.source);
        for (const std::string& f : read_) files.push_back(f);
        if (!work_.empty()) {
            state_.KeepOnly(steps_, files);
            state_.Save(StatePath());
        }
        result_.ok = !ErrorCount(result_.diagnostics);
        result_.entries = static_cast<int>(entries_.size());
        result_.codepage = manifest_.codepage;
        for (const Document& d : documents_) result_.documents.push_back(BuiltDocument{d.name, d.source});
        return result_;
    }

    // The entry a source makes: a resource name the archive can hold, and only once.
    bool Name(const std::string& name, const std::string& source) {
        if (name.size() > static_cast<size_t>(ARCHIVE_NAME_LENGTH) || !PlainFileName(name.c_str())) {
            Error(source, "its entry name '" + name + "' is longer than 12 characters or no plain file name");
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

    // The output of a step when it is still the one its inputs made: its content hash.
    bool Reuse(const std::string& step, uint64_t key, const std::string& output, uint64_t* hash) {
        steps_.push_back(step);
        const BuildState::Step* made = state_.Fresh(step, key);
        uint64_t now = 0;
        if (!made || !state_.FileHash(output, &now) || now != made->hash) return false;
        read_.push_back(output);
        *hash = made->hash;
        return true;
    }

    void Made(const std::string& step, uint64_t key, const std::string& output, const std::vector<uint8_t>& bytes,
              const std::string& remade, uint64_t* hash) {
        std::string why;
        if (!WriteOutput(output, bytes, &why)) {
            Error(output, "cannot write: " + why);
            state_.Forget(step);
            return;
        }
        *hash = Hasher().Add(bytes.data(), bytes.size()).Value();
        state_.Made(step, key, *hash);
        steps_.push_back(step);
        uint64_t recorded;
        state_.FileHash(output, &recorded);
        read_.push_back(output);
        if (!remade.empty()) result_.remade.push_back(remade);
    }

    Hasher Key(const char* kind) const {
        Hasher key;
        key.Add(tool_).Add(std::string(kind));
        return key;
    }

    // ---- the steps ----

    void Pictures() {
        for (const fs::path& source : Sources(manifest_.pictures, {".png", ".btm"})) {
            std::string name = source.stem().string() + ".btm", path = source.string();
            uint64_t input;
            if (!Name(name, path) || !Hash(path, &input)) continue;
            Entry entry{name, path, Work("pictures", name), 0};
            uint64_t key = Key("picture").Add(input).Add(manifest_.pictureRecipe).Value();
            if (!Reuse("pictures/" + name, key, entry.file, &entry.hash)) {
                std::vector<uint8_t> bytes;
                std::string why;
                if (Extension(source) == ".png" ? !Picture(path, &bytes) : !ReadInput(path, kPictureInput, &bytes, &why)) {
                    if (Extension(source) != ".png") Error(path, "cannot read: " + why);
                    continue;
                }
                Made("pictures/" + name, key, entry.file, bytes, name, &entry.hash);
            }
            pictures_.Add(name).Add(entry.hash);
            entries_.push_back(entry);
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
        Entry glyphs{names[0], manifest_.path, Work("fonts", names[0]), 0};
        Entry widths{names[1], manifest_.path, Work("fonts", names[1]), 0};
        bool reused = Reuse(step, key.Value(), glyphs.file, &glyphs.hash);
        reused = Reuse("fonts/" + names[1], key.Value(), widths.file, &widths.hash) && reused;
        std::vector<FontFlaw>& flaws = flaws_[f];
        if (reused) {
            for (const std::string& kept : state_.Find(step)->lines) {
                std::vector<std::string> field = TabFields(kept, 4);
                if (field[0] == "note" && field.size() >= 2)
                    Warning(line, kept.substr(5));
                else if (field[0] == "flaw" && field.size() == 4)
                    flaws.push_back(FontFlaw{FontFlaw::Kind(Number(field[1])), uint8_t(Number(field[2])),
                                             char32_t(Number(field[3]))});
            }
        } else {
            BuiltFont font;
            std::string error;
            if (!BuildFont(r, &font, &error)) {
                Error(manifest_.path, label + ": " + error, line);
                return false;
            }
            Made(step, key.Value(), glyphs.file, font.glyphs, label, &glyphs.hash);
            Made("fonts/" + names[1], key.Value(), widths.file, font.widths, "", &widths.hash);
            BuildState::Step* made = state_.Find(step);
            for (const std::string& note : font.notes) {
                Warning(line, label + ": " + note);
                if (made) made->lines.push_back("note\t" + label + ": " + note);
            }
            flaws = font.flaws;
            for (const FontFlaw& flaw : flaws)
                if (made)
                    made->lines.push_back("flaw\t" + std::to_string(flaw.kind) + "\t" + std::to_string(flaw.byte) + "\t" +
                                          std::to_string(uint32_t(flaw.character)));
        }
        for (const FontFlaw& flaw : flaws) flawKey_.Add(uint64_t(f) << 40 | uint64_t(flaw.kind) << 32 | flaw.byte);
        widths_.Add(widths.hash);
        entries_.push_back(glyphs);
        entries_.push_back(widths);
        return true;
    }

    void Warning(int line, const std::string& message) {
        result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::WARNING, manifest_.path, line, 0, message});
    }

    // Documents are laid out with the fonts' widths: without all five there is nothing to do.
    void Documents() {
        if (!fontsOk_) return;
        for (const fs::path& source : Sources(manifest_.docs, {".txt"})) {
            std::string name = source.stem().string() + ".jqa", path = source.string();
            uint64_t input;
            if (!Name(name, path) || !Hash(path, &input)) continue;
            Document doc{name, path, Work("docs", name), {}, {}, {}, {}, {}, {}, false};
            uint64_t key = Key("document")
                               .Add(input)
                               .Add(manifest_.codepage)
                               .Add(name)
                               .Add(widths_.Value())
                               .Add(flawKey_.Value())
                               .Add(pictures_.Value())
                               .Value();
            Entry entry{name, path, doc.file, 0};
            const std::string step = "docs/" + name;
            if (Reuse(step, key, doc.file, &entry.hash)) {
                ReadDocumentState(*state_.Find(step), &doc);
                result_.diagnostics.insert(result_.diagnostics.end(), doc.warnings.begin(), doc.warnings.end());
            } else {
                DocCompileOptions options;
                options.fontsDir = Work("fonts", "");
                options.picturesDir = Work("pictures", "");
                options.codepage = manifest_.codepage;
                options.name = name;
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
                Made(step, key, doc.file, doc.bytes, name, &entry.hash);
                if (BuildState::Step* made = state_.Find(step)) WriteDocumentState(doc, made);
            }
            entries_.push_back(entry);
            documents_.push_back(doc);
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
                DocDiagnostic d{DocDiagnostic::WARNING, doc->source, c.line, 0, message};
                doc->warnings.push_back(d);
                result_.diagnostics.push_back(d);
            }
        }
    }

    // What the state keeps of a document with its step: its anchors, anchor links, the source
    // lines of each page's pictures and links, and the compiler's warnings.
    static void WriteDocumentState(const Document& doc, BuildState::Step* step) {
        for (const auto& [anchor, page] : doc.anchors) step->lines.push_back("anchor\t" + anchor + "\t" + std::to_string(page));
        for (const AnchorLink& link : doc.links) {
            std::string line = "link\t" + link.document + "\t" + link.anchor + "\t" + std::to_string(link.line) + "\t" +
                               std::to_string(link.column);
            for (size_t offset : link.offsets) line += "\t" + std::to_string(offset);
            step->lines.push_back(line);
        }
        for (const auto* list : {&doc.pictureLines, &doc.linkLines})
            for (const std::vector<int>& page : *list) {
                std::string line = list == &doc.pictureLines ? "pictures" : "links";
                for (int n : page) line += "\t" + std::to_string(n);
                step->lines.push_back(line);
            }
        for (const DocDiagnostic& d : doc.warnings)
            step->lines.push_back("warning\t" + std::to_string(d.line) + "\t" + std::to_string(d.column) + "\t" + d.message);
    }

    static void ReadDocumentState(const BuildState::Step& step, Document* doc) {
        for (const std::string& line : step.lines) {
            std::vector<std::string> f = TabFields(line, SIZE_MAX);
            if (f.size() == 3 && f[0] == "anchor") {
                doc->anchors[f[1]] = Number(f[2]);
            } else if (f.size() >= 5 && f[0] == "link") {
                AnchorLink link{f[1], f[2], Number(f[3]), Number(f[4]), {}};
                for (size_t k = 5; k < f.size(); k++) link.offsets.push_back(static_cast<size_t>(std::strtoull(f[k].c_str(), nullptr, 10)));
                doc->links.push_back(link);
            } else if (!f.empty() && (f[0] == "pictures" || f[0] == "links")) {
                std::vector<int>& page = (f[0] == "pictures" ? doc->pictureLines : doc->linkLines).emplace_back();
                for (size_t k = 1; k < f.size(); k++) page.push_back(Number(f[k]));
            } else if (f.size() >= 4 && f[0] == "warning") {
                f = TabFields(line, 4);   // the message is the rest of the line, tabs and all
                doc->warnings.push_back(DocDiagnostic{DocDiagnostic::WARNING, doc->source, Number(f[1]), Number(f[2]), f[3]});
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
                    Error(doc.source, where + link.document + " has no '@anchor " + link.anchor + "'", link.line,
                          link.column);
                    continue;
                }
                for (size_t offset : link.offsets) SetLinkPage(&doc.bytes, offset, anchor->second);
            }
            if (doc.bytes == before) continue;
            BuildState::Step* step = state_.Find("docs/" + doc.name);
            uint64_t key = step ? step->key : 0;
            std::vector<std::string> lines = step ? step->lines : std::vector<std::string>();
            for (Entry& entry : entries_)
                if (entry.name == doc.name) {
                    Made("docs/" + doc.name, key, doc.file, doc.bytes, "", &entry.hash);
                    if (BuildState::Step* made = state_.Find("docs/" + doc.name)) made->lines = lines;
                }
        }
    }

    void ClosingText() {
        const std::string path = manifest_.closing;
        uint64_t input;
        if (!Name(CLOSING_TEXT, path) || !Hash(path, &input)) return;
        Entry entry{CLOSING_TEXT, path, (fs::path(work_) / CLOSING_TEXT).string(), 0};
        uint64_t key = Key("closing").Add(input).Value();
        if (Reuse(CLOSING_TEXT, key, entry.file, &entry.hash)) {
            entries_.push_back(entry);
            return;
        }
        std::vector<uint8_t> text, bytes;
        std::string why;
        if (!ReadInput(path, kProjectInput, &text, &why)) {
            Error(path, "cannot read: " + why);
            return;
        }
        if (!EncodeClosingText(path, std::string(text.begin(), text.end()), &bytes, &result_.diagnostics)) return;
        Made(CLOSING_TEXT, key, entry.file, bytes, CLOSING_TEXT, &entry.hash);
        entries_.push_back(entry);
    }

    // The code page's name, for the tools that read the issue's text.
    void CodePageEntry() {
        const std::string text = CodePageEntryText(manifest_.codepage);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        uint64_t key = Key("codepage").Add(text).Value();
        Entry entry{CODEPAGE_ENTRY, manifest_.path, (fs::path(work_) / CODEPAGE_ENTRY).string(), 0};
        if (!Name(CODEPAGE_ENTRY, manifest_.path)) return;
        if (!Reuse(CODEPAGE_ENTRY, key, entry.file, &entry.hash))
            Made(CODEPAGE_ENTRY, key, entry.file, bytes, CODEPAGE_ENTRY, &entry.hash);
        entries_.push_back(entry);
    }

    void Music() {
        for (const fs::path& source : Sources(manifest_.music, {".xm"})) {
            std::string name = source.filename().string(), path = source.string();
            Entry entry{name, path, path, 0};
            if (Name(name, path) && Hash(path, &entry.hash)) entries_.push_back(entry);
        }
    }

    // ---- packing and checking ----

    // Entry i as stored: from the work folder's packed/ when its bytes are the ones packed last.
    bool Stored(const Entry& entry, PackedEntry* out) {
        const std::string step = "packed/" + entry.name, file = Work("packed", entry.name);
        const BuildState::Step* made = state_.Fresh(step, entry.hash);
        std::vector<uint8_t> stored;
        std::string why;
        if (made && made->lines.size() == 3 && ReadInput(file, kEntryInput, &stored, &why) &&
            Hasher().Add(stored.data(), stored.size()).Value() == made->hash) {
            *out = PackedEntry();
            out->stored = std::move(stored);
            std::memcpy(out->record.name, entry.name.data(), entry.name.size());
            out->record.flags = static_cast<uint32_t>(Number(made->lines[0]));
            out->record.size = Number(made->lines[1]);
            out->record.packedSize = Number(made->lines[2]);
            return true;
        }
        std::vector<uint8_t> plain;
        if (!ReadInput(entry.file, kEntryInput, &plain, &why) || Hasher().Add(plain.data(), plain.size()).Value() != entry.hash) {
            Error(entry.file, "changed or went while the build ran; build again");
            return false;
        }
        if (!PackEntry(entry.name, plain, false, out, &why)) {
            Error(entry.source, entry.name + ": " + why);
            return false;
        }
        if (WriteOutput(file, out->stored, &why)) {
            BuildState::Step& step = state_.Made(
                "packed/" + entry.name, entry.hash, Hasher().Add(out->stored.data(), out->stored.size()).Value());
            step.lines = {std::to_string(out->record.flags), std::to_string(out->record.size),
                          std::to_string(out->record.packedSize)};
        }
        return true;
    }

    void Pack() {
        Hasher archiveKey = Key("archive");
        for (const Entry& e : entries_) archiveKey.Add(e.name).Add(e.hash);
        uint64_t key = archiveKey.Value(), existing = 0;
        steps_.push_back("archive");
        for (const Entry& e : entries_) steps_.push_back("packed/" + e.name);   // kept for the next change
        const BuildState::Step* made = state_.Fresh("archive", key);
        if (made && state_.FileHash(result_.out, &existing) && existing == made->hash) {
            read_.push_back(result_.out);
            // Up to date; what the check warned of then still holds.
            for (const std::string& line : made->lines) {
                std::vector<std::string> f = TabFields(line, 4);
                if (f.size() == 4 && f[0] == "warning")
                    result_.diagnostics.push_back(DocDiagnostic{DocDiagnostic::WARNING, f[2], Number(f[1]), 0, f[3]});
            }
            return;
        }
        if (!ArchiveLzoReady()) {
            Error("", "the LZO library failed its initialisation check");
            return;
        }
        std::vector<PackedEntry> packed(entries_.size());
        for (size_t i = 0; i < entries_.size(); i++)
            if (!Stored(entries_[i], &packed[i])) return;
        std::vector<uint8_t> bytes = ArchiveBytes(packed);
        if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
            Error(result_.out, "the archive would be larger than 2 GiB");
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
        BuildState::Step& step = state_.Made("archive", key, Hasher().Add(bytes.data(), bytes.size()).Value());
        for (const DocDiagnostic& d : checkWarnings_)
            step.lines.push_back("warning\t" + std::to_string(d.line) + "\t" + d.file + "\t" + d.message);
        state_.FileHash(result_.out, &existing);
        read_.push_back(result_.out);
        result_.written = true;
    }

    // The archive as the reader would use it. Each problem is put at the source line of the record
    // it is about where the compiler told which, else at the source of the entry it names.
    bool Check(const std::string& path) {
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
            DocDiagnostic d{problem.error ? DocDiagnostic::ERROR : DocDiagnostic::WARNING, "", 0, 0, problem.text};
            size_t colon = problem.source.rfind(':');
            if (colon != std::string::npos) {
                d.file = problem.source.substr(0, colon);
                d.line = Number(problem.source.substr(colon + 1));
            } else {
                std::string name = Lower(problem.text.substr(0, problem.text.find_first_of(": ")));
                auto from = names_.find(name);
                d.file = from != names_.end() ? from->second : options_.project;
            }
            result_.diagnostics.push_back(d);
            if (!problem.error) checkWarnings_.push_back(d);
        }
        return report.errors == 0;
    }

    BuildOptions options_;
    BuildResult result_;
    std::string work_, tool_ = ToolIdentity();
    BuildState state_;
    ProjectManifest manifest_;
    std::vector<Entry> entries_;
    std::vector<Document> documents_;
    std::map<std::string, std::string> names_;   // lower-case entry name -> its source
    std::vector<std::string> steps_, read_;      // what this build used, kept in the state
    std::vector<DocDiagnostic> checkWarnings_;   // kept with the archive's step
    Hasher widths_, pictures_;                   // what the documents are laid out with
    std::vector<FontFlaw> flaws_[FONT_COUNT];    // what each font does not show whole
    Hasher flawKey_;
    bool manifestRead_ = false, fontsOk_ = false;
};

}  // namespace

void BuildPaths(const BuildOptions& options, std::string* out, std::string* work) {
    std::error_code ec;
    *out = options.out.empty()                   ? (fs::path(options.project) / ARCHIVE_NAME).string()
           : fs::is_directory(options.out, ec) ? (fs::path(options.out) / ARCHIVE_NAME).string()
                                                 : options.out;
    fs::path folder = fs::path(*out).parent_path();
    *work = !options.work.empty() ? options.work : (folder / "work").string();
}

BuildResult BuildProject(const BuildOptions& options) {
    return ProjectBuilder(options).Run();
}
