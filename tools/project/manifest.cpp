// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/manifest.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "machine/host_text.h"
#include "tools/codepage/code_page.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/picture_convert.h"
#include "tools/project/build_state.h"
#include "tools/spelling/spelling.h"

namespace fs = std::filesystem;

namespace {

// Reads the project's manifest into a ProjectManifest and finds the font files it names.
// ReadManifest runs a ManifestReader in two passes: each line is split at its first colon and
// handled by key, with font words only stored; then, if there were no errors, each font's recipe
// is built from the stored words. Problems are collected with line and column instead of stopping
// at the first, so one run reports many. Font files are looked up by FindFontFile, which tries the
// project's folders before the system's.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The words of a value and the column (from 1) where each begins in its line.
struct Words {
    std::vector<std::string> text;
    std::vector<int> columns;
};

// Takes the whole line and an offset, not the cut-off value, so that the columns are those of the
// line. For `font1: a.ttf --x` and from = 6, the words begin at indexes 7 and 13, giving columns 8
// and 14.
Words Split(const std::string& line, size_t from) {
    Words words;
    for (size_t i = from; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            i++;
            continue;
        }
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string::npos) end = line.size();
        words.text.push_back(line.substr(i, end - i));
        words.columns.push_back(static_cast<int>(i) + 1);
        i = end;
    }
    return words;
}

// Good for one read: the words and line numbers it gathers in the first pass are what Font works
// from in the second.
class ManifestReader {
public:
    ManifestReader(const std::string& dir, const std::string& work, ProjectManifest* out,
                   std::vector<DocDiagnostic>* diagnostics)
        : dir_(dir), work_(work), out_(out), diagnostics_(diagnostics) {}

    bool Run() {
        // Set before anything can fail, so the caller knows which file to name or watch even when
        // reading it fails.
        out_->path = (fs::path(dir_) / MANIFEST_NAME).string();
        std::vector<uint8_t> bytes;
        std::string why;
        std::error_code ec;
        if (!fs::exists(out_->path, ec))
            return Problem(0, 0, "cannot read the manifest; `jqtool new DIR` writes a project with one");
        if (!ReadInput(out_->path, kProjectInput, &bytes, &why)) return Problem(0, 0, "cannot read the manifest: " + why);
        // Either UTF-16 byte order mark is caught here; otherwise the zero bytes between the
        // letters would give a confusing error on line after line.
        if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
            return Problem(0, 0, "the manifest is in UTF-16; save it as UTF-8");
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        // The default places go in before the lines are read, so that a key in the manifest
        // replaces its default.
        out_->docs = (fs::path(dir_) / "docs").string();
        out_->pictures = (fs::path(dir_) / "pictures").string();
        out_->music = (fs::path(dir_) / "music").string();
        out_->closing = (fs::path(dir_) / "closing.txt").string();
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            n++;
            // getline removes the \n only; a file with CRLF line ends would leave a \r on the last
            // word of each value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Line(line, n);
        }
        for (int f = 0; f < FONT_COUNT; f++)
            if (fontWords_[f].text.empty())
                Problem(0, 0, "no 'font" + std::to_string(f + 1) + ":' line; the reader loads five fonts");
        // Fonts wait for the end of the file because `fonts:` and `codepage:` may stand below the
        // font lines. They also need an error-free first pass: Font takes word 0 of each font line
        // without checking that there is one.
        if (!ErrorCount(*diagnostics_))
            for (int f = 0; f < FONT_COUNT; f++) Font(f);
        return !ErrorCount(*diagnostics_);
    }

private:
    // Returns false so that a caller can report and fail in one statement.
    bool Problem(int line, int column, const std::string& message) {
        diagnostics_->push_back(DocDiagnostic{DocDiagnostic::ERROR, out_->path, line, column, message});
        return false;
    }

    // A path of the manifest: relative to the project folder, or to the build's folder after
    // $WORK. Sources lie inside the project: a path that leaves it is an error at its column.
    bool Path(const std::string& value, int n, int column, std::string* out) {
        // `$WORK` counts only as a whole first part: `$WORKS/a` is an ordinary relative path. Six
        // characters are cut, the slash included, so `$WORK/gen` leaves `gen`; the min keeps a
        // bare `$WORK` of five characters in range and leaves an empty rest.
        const bool work = value == "$WORK" || value.rfind("$WORK/", 0) == 0;
        const std::string rest = work ? value.substr(std::min<size_t>(value.size(), 6)) : value;
        // Tested on the rest, so `$WORK//etc` is refused too. Joining an absolute path with
        // fs::path's `/` would drop the folder in front of it.
        if (!rest.empty() && rest[0] == '/')
            return Problem(n, column, "'" + HostQuoted(value) + "' is an absolute path; sources are inside the project");
        // Compared part by part: a name such as `a..b` passes, while `docs/../x` is refused
        // although it would end inside the project.
        for (const fs::path& part : fs::path(rest))
            if (part == "..")
                return Problem(n, column, "'" + HostQuoted(value) + "' leads out of its folder with '..'; sources are "
                                          "inside the project");
        if (work) {
            // The first part alone decides: for `$WORK/gen/a` it is `gen`, which must not be a
            // name the build keeps for itself.
            const std::string first = rest.empty() ? "" : fs::path(rest).begin()->string();
            if (first.empty() || OwnWorkName(first))
                return Problem(n, column, "'" + HostQuoted(value) + "' is the build's own " +
                                          (first.empty() ? std::string("folder") : "'" + first + "'") +
                                          "; sources made for the build go into a folder of their own there");
            *out = (fs::path(work_) / rest).string();
        } else {
            *out = (fs::path(dir_) / rest).string();
        }
        return true;
    }

    void Line(const std::string& line, int n) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') return;
        // A NUL would end the value where the file system reads it (`docs: do\0cs` is `do`).
        if (size_t nul = line.find('\0'); nul != std::string::npos) {
            Problem(n, static_cast<int>(nul) + 1, "a NUL byte (\\x00); the manifest is plain text in UTF-8");
            return;
        }
        // Only the first colon separates key from value, so later ones stay in the value, as in
        // `accept: KIND docs/help.txt:12` or a web address.
        size_t colon = line.find(':');
        size_t start = line.find_first_not_of(" \t");
        if (colon == std::string::npos) {
            Problem(n, static_cast<int>(start) + 1, "expected 'key: value'");
            return;
        }
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        int column = static_cast<int>(start) + 1;
        if (key == "accept") {   // the one key given once per warning
            AcceptLine(Split(line, colon + 1), n, column);
            return;
        }
        if (!seen_.emplace(key, n).second) {
            Problem(n, column, "'" + HostQuoted(key) + ":' is already on line " + std::to_string(seen_[key]));
            return;
        }
        // Null for keys that are not paths, which go on to the tests below.
        std::string* path = key == "docs"       ? &out_->docs
                            : key == "pictures" ? &out_->pictures
                            : key == "music"    ? &out_->music
                            : key == "closing"  ? &out_->closing
                                                : nullptr;
        if (path) {
            // An empty value has no column of its own, so the error points at the key. Otherwise
            // the search after the colon must find a character, and that is where the path begins.
            if (value.empty())
                Problem(n, column, "'" + key + ":' needs a path");
            else
                Path(value, n, static_cast<int>(line.find_first_not_of(" \t", colon + 1)) + 1, path);
        } else if (key == "codepage") {
            CodePageLine(value, n, column);
        } else if (key == "transliterate") {
            if (value != "yes" && value != "no") Problem(n, column, "'transliterate:' is yes or no");
            out_->transliterate = value == "yes";
        } else if (key == "picture-options") {
            PictureOptionsLine(Split(line, colon + 1), n);
        } else if (key == "fonts") {
            // Kept as words and not parsed yet: Font applies them to each of the fonts in turn.
            fontOptions_ = Split(line, colon + 1);
            fontOptionsLine_ = n;
        } else if (key.size() == 5 && key.compare(0, 4, "font") == 0 && key[4] >= '1' && key[4] < '1' + FONT_COUNT) {
            // The digit counts from 1 and the arrays from 0: `font3` fills index 2.
            int f = key[4] - '1';
            fontWords_[f] = Split(line, colon + 1);
            out_->fontLines[f] = n;
            out_->fontRecipes[f] = value;
            if (fontWords_[f].text.empty()) Problem(n, column, "'" + key + ":' needs a font file");
        } else if (key == "language" || key.rfind("web-", 0) == 0) {
            // The web edition's: checked as the export reads them from web.txt.
            std::string setting = key == "language" ? key : key.substr(4), why;
            // `web-language` also comes down to the setting `language`, so the full key is
            // compared to leave `language:` as its one spelling.
            bool known = setting == "language" ? key == "language" : setting == "title" || setting == "url";
            for (int w = 0; w < WORD_COUNT && !known; w++) known = setting == WebWordKey(WebWord(w));
            if (!known) {
                std::string keys = "web-title, web-url";
                for (int w = 0; w < WORD_COUNT; w++) keys += std::string(", web-") + WebWordKey(WebWord(w));
                Problem(n, column, "'" + key + ":' is no setting of the web edition (language, " + keys + ")");
            } else if (!WebSettings().Set(setting, value, &why)) {
                Problem(n, column, "'" + key + ":' " + why);
            } else {
                // The value has passed the check of a temporary WebSettings, which is then
                // dropped; the text itself is what is kept.
                out_->web.emplace_back(setting, value);
            }
        } else {
            // Candidates for the spelling hint. Keys that begin with `web-` were handled above, so
            // the web entries here serve misspelt beginnings.
            const std::vector<std::string> keys = {"codepage", "fonts",   "font1", "font2",   "font3",        "font4",
                                                   "font5",    "docs",    "pictures", "picture-options", "music",
                                                   "closing",  "transliterate", "accept", "language", "web-title",
                                                   "web-url"};
            Problem(n, column,
                    "unknown key '" + HostQuoted(key) + "'" + DidYouMean(key, keys) +
                        " (codepage, fonts, font1 to font5, docs, pictures, picture-options, music, closing, "
                        "transliterate, accept, language, web-title, web-url, web-WORD)");
        }
    }

    // accept: KIND PLACE, PLACE a file or folder of the project, or FILE:LINE.
    void AcceptLine(const Words& words, int n, int column) {
        if (words.text.size() != 2) {
            // Points at the first word of the value, or at the key when there are no words.
            Problem(n, words.text.empty() ? column : words.columns[0],
                    "'accept:' takes a warning's kind and its place: accept: KIND FILE[:LINE] (the kind is in brackets "
                    "after the warning)");
            return;
        }
        AcceptedWarning accepted{words.text[0], words.text[1], 0, n};
        size_t colon = accepted.place.rfind(':');
        if (colon != std::string::npos && colon + 1 < accepted.place.size() && accepted.place.size() - colon <= 9 &&
            accepted.place.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            accepted.line = std::atoi(accepted.place.c_str() + colon + 1);
            accepted.place.resize(colon);
        }
        out_->accepted.push_back(accepted);
    }

    // The code page: a name iconv knows of a page of one byte per character, as codepage.txt holds it.
    void CodePageLine(const std::string& value, int n, int column) {
        std::string name, why;
        CodePage page;
        if (value.empty()) {
            Problem(n, column, "'codepage:' needs a name (437, 850, 852, CP1252, ...)");
            return;
        }
        // Load runs only on a name that parsed, and why comes from whichever step failed. The
        // loaded page is just a test; the name is what the manifest keeps, and after an error the
        // earlier code page stays.
        if (!ParseCodePageEntry(std::vector<uint8_t>(value.begin(), value.end()), &name, &why) || !page.Load(name, &why)) {
            Problem(n, column, "codepage: " + why);
            return;
        }
        out_->codepage = name;
    }

    // The options of png2btm for every PNG: --background #RRGGBB, --dither.
    void PictureOptionsLine(const Words& words, int n) {
        out_->pictureRecipe.clear();
        for (size_t i = 0; i < words.text.size(); i++) {
            std::string error;
            // TakePictureOption may move i on to the option's argument, so the start is remembered
            // for the error's column and for the copy below.
            size_t at = i;
            int taken = TakePictureOption(words.text, &i, &out_->pictureOptions, &error);
            if (taken <= 0) {
                Problem(n, words.columns[at],
                        taken < 0 ? error
                                  : "unknown picture option '" + words.text[at] + "' (--background #RRGGBB, --dither)");
                return;
            }
            // Copies the option with its argument, i being the last word taken. Words are joined
            // by single spaces, so `--background #102030   --dither` gives the same recipe with
            // one space or three.
            for (size_t k = at; k <= i; k++)
                out_->pictureRecipe += (out_->pictureRecipe.empty() ? "" : " ") + words.text[k];
        }
    }

    // Font f's recipe: the common options, then its own; its source found.
    void Font(int f) {
        const int n = out_->fontLines[f];
        FontRecipe& recipe = out_->fonts[f];
        recipe = FontRecipe();
        recipe.codepage = out_->codepage;
        // One reader takes both lists of options, and Finish is asked only after the second.
        FontOptionReader reader;
        auto take = [&](const Words& words, size_t first, int line) {
            for (size_t i = first; i < words.text.size(); i++) {
                std::string error;
                size_t at = i;
                // Held back from the reader, since the code page was already set from the
                // manifest; the 0 leads to the error below, which says so.
                int taken = words.text[i] == "--codepage" ? 0 : reader.Take(words.text, &i, &recipe, &error);
                if (taken < 0) return Problem(line, words.columns[at], error);
                if (taken == 0)
                    return Problem(line, words.columns[at],
                                   words.text[at] == "--codepage" ? "the code page is the manifest's 'codepage:'"
                                                                  : UnknownFontOption(words.text[at]));
            }
            return true;
        };
        // Common options are read from word 0, the font's own from word 1, because word 0 is the
        // file. Each list brings its own line number for errors.
        if (!take(fontOptions_, 0, fontOptionsLine_) || !take(fontWords_[f], 1, n)) return;
        std::string error;
        if (!reader.Finish(&error)) {
            Problem(n, fontWords_[f].columns[0], error);
            return;
        }
        const std::string& file = fontWords_[f].text[0];
        std::string ignored;
        // Path is called for its checks and its error; the joined path is dropped. A bare name has
        // no folder to check and goes straight to the search.
        if (file.find('/') != std::string::npos && !Path(file, n, fontWords_[f].columns[0], &ignored)) return;
        recipe.source = FindFontFile(dir_, file);
        if (recipe.source.empty())
            Problem(n, fontWords_[f].columns[0],
                    "no font file '" + HostQuoted(file) + "' in the project, its fonts/ or the system's font folders");
    }

    std::string dir_, work_;
    // Both pointers belong to the caller and must outlive the reader.
    ProjectManifest* out_;
    std::vector<DocDiagnostic>* diagnostics_;
    // Each key with the line it was first given on; `accept` is not entered, as it may repeat.
    std::map<std::string, int> seen_;
    Words fontOptions_, fontWords_[FONT_COUNT];
    int fontOptionsLine_ = 0;
};

// The file called `name` in `folder` or any folder below it; of several, the first path in
// sorted order, so that every machine with the same fonts picks the same. Empty when none.
std::string FindBelow(const fs::path& folder, const std::string& name) {
    // Each folder is listed once per run; a build looks up five fonts.
    static std::map<std::string, std::map<std::string, std::string>> listed;
    // The entry is made before the walk, so a folder that is missing or empty is remembered as
    // such and not walked again.
    auto [it, fresh] = listed.try_emplace(folder.string());
    if (fresh) {
        std::error_code ec;
        // An error while opening or advancing sets ec and ends the walk, keeping what was listed
        // so far.
        for (fs::recursive_directory_iterator files(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && files != end; files.increment(ec)) {
            // A separate error code, so that one entry that cannot be examined is passed over
            // without ending the walk.
            std::error_code ignored;
            if (!files->is_regular_file(ignored)) continue;
            std::string path = files->path().string(), file = files->path().filename().string();
            auto [known, added] = it->second.emplace(file, path);
            // Directory order is unspecified, so the smaller path wins whichever comes first: of
            // `b/x.ttf` and `a/x.ttf`, the one in `a`.
            if (!added && path < known->second) known->second = path;
        }
    }
    auto found = it->second.find(name);
    return found == it->second.end() ? "" : found->second;
}

}  // namespace

bool ReadManifest(const std::string& dir, const std::string& work, ProjectManifest* out,
                  std::vector<DocDiagnostic>* diagnostics) {
    *out = ProjectManifest();
    // Works on a manifest just reset, so nothing from an earlier read remains. After a failure
    // *out still holds what was read up to then.
    return ManifestReader(dir, work, out, diagnostics).Run();
}

std::string FindFontFile(const std::string& dir, const std::string& source) {
    std::error_code ec;
    if (source.find('/') != std::string::npos) {
        // With a slash the source is one exact place and no folder is searched.
        fs::path path = source[0] == '/' ? fs::path(source) : fs::path(dir) / source;
        return fs::is_regular_file(path, ec) ? path.string() : "";
    }
    // The order is the priority, as the first hit is returned. The project's two folders must stay
    // in front: the loop below knows them by k < 2.
    std::vector<fs::path> folders = {fs::path(dir), fs::path(dir) / "fonts"};
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An unset or empty XDG_DATA_HOME means ~/.local/share, as the XDG base directory rules have
    // it.
    if (data && *data) folders.push_back(fs::path(data) / "fonts");
    else if (home && *home) folders.push_back(fs::path(home) / ".local/share/fonts");
    if (home && *home) folders.push_back(fs::path(home) / ".fonts");
    folders.push_back("/usr/local/share/fonts");
    folders.push_back("/usr/share/fonts");
    for (size_t k = 0; k < folders.size(); k++) {
        // The project's own folders are looked at only directly, the system's all through.
        if (k < 2) {
            fs::path path = folders[k] / source;
            if (fs::is_regular_file(path, ec)) return path.string();
        } else if (std::string found = FindBelow(folders[k], source); !found.empty()) {
            return found;
        }
    }
    return "";
}
