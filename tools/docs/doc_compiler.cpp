// SPDX-License-Identifier: GPL-2.0-or-later
// The document compiler: source lines -> paragraphs of glyphs -> lines -> pages -> ".jqa" bytes.
// An error ends the line or the word it is found in, not the run: the compiler goes on and
// reports what else is wrong, up to DOC_MOST_ERRORS errors.
#include "tools/docs/doc_compiler.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "app/screen.h"
#include "format/archive.h"
#include "format/byte_view.h"
#include "format/document.h"
#include "format/document_writer.h"
#include "format/font_cells.h"
#include "format/page_text.h"
#include "format/picture.h"
#include "tools/codepage/code_page.h"
#include "tools/codepage/transliteration.h"
#include "tools/io/tool_files.h"
#include "tools/spelling/spelling.h"

namespace {

// One byte less than each field of the format, which leaves 12 characters for a name and 79 for a
// title, the limits the messages state.
constexpr size_t kMaxName = DOC_NAME_BYTES - 1, kMaxTitle = DOC_TITLE_BYTES - 1;
constexpr size_t kWidthFileLimit = FONT_CELLS + 64;   // the widths and a code page mark after them
constexpr size_t kQuoted = 40;                         // characters of offending text quoted

// One glyph or one breakable space of a paragraph, with where the source wrote it; a space with
// tabs jumps that many tab stops.
struct Item {
    // Tells a separator, where a line may break, from a glyph. A space written as backslash and
    // space is a glyph with code 32, so it neither breaks nor merges with its neighbours.
    bool space;
    uint8_t code;
    int font;   // 1 to 5
    int link;   // index into targets, or -1
    int line;
    size_t at, length;   // bytes of the source line
    int tabs;
};

// Glyphs with no breakable space between them. A font switch or the edge of a link does not end a
// word, so its glyphs can differ in font and link.
struct Word {
    std::vector<Item> glyphs;
    bool hasSpace = false;
    bool leading = false;   // the space is the paragraph's leading tab, kept at the line's start
    Item space{};   // the space before the word, when not first on its line
};

// What a link leads to. Each '[' and each accepted @area appends one, and glyphs and link boxes
// refer to it by index, so entries must keep their places until the document is written.
struct Target {
    std::string name;
    // From 1 for a document, 0 for a module or silence. A link to an anchor holds 1 until the
    // anchor's page is known.
    int32_t page = 0;
    int line = 0;
    size_t at = 0;
    bool closed = false;
    std::string anchor;   // "doc.jqa#NAME": resolved at the end, or by the build for other documents
};

// A name of `@anchor` and of links to one: letters, digits, '-' and '_'.
bool AnchorName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// A link's box in the rows the link table uses. Its edges lie just outside what it covers: text
// from pen 8 to pen 40 is stored as x1 = 7 and x2 = 40.
struct OutLink {
    int32_t x1, y1, x2, y2;
    int target;
    int line;
};

// Here the row is the page's own, while the PictureRecord beside it holds the converted one; the
// overlap check needs the page's.
struct PlacedPicture {
    std::string name;
    int x, row, width, height;
    int line;
    size_t at;
};

struct OutPage {
    std::vector<uint8_t> text;
    // Line places used so far, blank ones included. It is also the index of the next line to be
    // placed.
    int lines = 0;
    // How many new-line codes the text holds. It lags behind lines when blank lines are counted,
    // and PlaceLine catches up, so blank lines at the end of a page write no bytes.
    int penLine = 0;
    // The font of the last font code in the text; 0 matches no font, which makes the first SetFont
    // of a page write one.
    int emittedFont = 0;
    int startLine = 0;        // the source line that began the page
    bool byDirective = false; // begun by @page
    std::vector<PictureRecord> pictures;
    std::vector<PlacedPicture> placed;   // the same pictures, with their sizes and source
    std::vector<OutLink> links;
};

struct Arg {
    std::string text;
    size_t at;
};

enum class Align { Left, Center, Right };

// The folder part of a path: "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/".
std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An absolute name stands as it is, so a header line may give a folder outside the source's.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty() || name.empty() || name[0] == '/') return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// DIR/NAME, or the file in DIR whose name matches NAME regardless of case.
std::string FindFile(const std::string& dir, const std::string& name) {
    std::string found = HostFindEntry(dir, name);
    // When nothing matches, the plain joined path is returned, so that the error from reading it
    // names a file the user can recognise.
    return found.empty() ? Join(dir, name) : found;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The .btm pictures of a folder, for "did you mean".
std::vector<std::string> PicturesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const size_t n = std::strlen(e->d_name);
            // More than four characters, so a file called just ".btm" is not taken for a picture.
            if (n > 4 && strcasecmp(e->d_name + n - 4, ".btm") == 0) names.push_back(e->d_name);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting keeps the suggestions the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// True when the whole string is one number. "12x" fails because reading stops before the end,
// though *out may already hold 12, so callers must not use it after false. A leading '+', blanks
// and values too big for 64 bits fail too.
bool ParseInt(const std::string& s, int64_t* out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, *out);
    return ec == std::errc() && p == end && !s.empty();
}

// The words of a line with their byte offsets.
std::vector<Arg> SplitArgs(const std::string& s) {
    // The offsets count bytes of the line as given, not of a trimmed copy, because Column turns
    // them into the columns of messages.
    std::vector<Arg> args;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\t') {
            i++;
            continue;
        }
        size_t end = s.find_first_of(" \t", i);
        if (end == std::string::npos) end = s.size();
        args.push_back({s.substr(i, end - i), i});
        i = end;
    }
    return args;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    // A string of nothing but blanks has no first other character and comes back empty, which Line
    // takes for a paragraph break.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool EndsWith(const std::string& s, const char* end) {
    size_t n = std::strlen(end);
    // Case is ignored, so "INTRO.JQA" counts as a document just as "intro.jqa" does.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, end) == 0;
}

// Offending text for a message: quoted, cut after kQuoted characters.
std::string Quoted(const std::string& s) {
    std::string out;
    size_t chars = 0, i = 0;
    for (; i < s.size() && chars < kQuoted; i++) {
        // Only bytes that begin a UTF-8 character are counted. The loop stops right after the
        // first byte of the fortieth, and the next loop adds the rest of it, so no character is
        // cut in half.
        if ((uint8_t(s[i]) & 0xC0) != 0x80) chars++;
        if (chars <= kQuoted) out += s[i];
    }
    while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) out += s[i++];
    return "'" + out + (i < s.size() ? "...'" : "'");
}

// A name the reader can fetch: at most 12 printable ASCII characters, no folder, no "..".
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName) return false;
    // Blanks, control characters and bytes above '~' are refused here, before the check of
    // folders.
    for (char c : name)
        if (c <= ' ' || c > '~') return false;
    return PlainFileName(name.c_str());
}

const char* ControlName(char32_t c) {
    switch (c) {
        case 0x07: return " (bell)";
        case 0x08: return " (backspace)";
        case 0x0B: return " (vertical tab)";
        case 0x0C: return " (form feed)";
        case 0x1B: return " (escape)";
        default: return "";
    }
}

// Compiles one document and is then done with; nothing resets its state. Line sorts each source
// line into header, directive or text. Text gathers in items_ until a paragraph ends or a line
// breaks, then LayOut makes words of it and PlaceLine writes them into the current page. Finish
// turns the pages into bytes. After stop_ is set Finish does not run to its end, so no document is
// written.
class Compiler {
public:
    Compiler(const std::string& path, const DocCompileOptions& options, DocCompileResult* out)
        : path_(path), options_(options), out_(out) {}

    void Run(const std::string& text) {
        out_->chars.reserve(text.size());   // about one placed character a byte: not copied as it grows
        std::string line;
        for (std::istringstream in(text); std::getline(in, line);) {
            // Sources with CR LF line ends leave a '\r' that would otherwise be reported as a
            // control character.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The lines are kept for the whole run: Column and WordText go back to them for
            // messages about earlier lines.
            lines_.push_back(line);
        }
        int n = 0;
        for (const std::string& l : lines_) {
            Line(l, ++n);
            if (stop_) return;
        }
        int last = n ? n : 1;
        // A source of header lines alone has not started. Starting it here gives it its one page,
        // or reports that the title is missing.
        if (!started_) Start(last);
        if (!stop_) Finish(last);
    }

private:
    // ---- diagnostics ----

    int Column(int line, size_t at) const {
        if (line < 1 || line > int(lines_.size())) return 0;
        const std::string& s = lines_[line - 1];
        int column = 1;
        // Counts characters, not bytes. With a two-byte letter at the start of the line, byte 2 is
        // column 2: its first byte adds one and its second adds nothing.
        for (size_t k = 0; k < at && k < s.size(); k++) column += (uint8_t(s[k]) & 0xC0) != 0x80;
        return column;
    }

    void Report(DocDiagnostic::Severity severity, int line, int column, const std::string& message,
                const char* kind = "") {
        // Warnings are dropped as well once the limit is reached.
        if (errors_ == DOC_MOST_ERRORS) return;   // told "too many errors" already
        out_->diagnostics.push_back(DocDiagnostic{severity, path_, line, column, message, kind});
        // The error that reaches the limit is still listed, followed by one closing message. stop_
        // then makes the loops in Run and TextLine end.
        if (severity == DocDiagnostic::ERROR && ++errors_ == DOC_MOST_ERRORS) {
            out_->diagnostics.push_back(DocDiagnostic{DocDiagnostic::ERROR, path_, line, 0,
                                                      "too many errors; the rest of the file is not read"});
            stop_ = true;
        }
    }
    // An error at byte `at` of the line (npos: the line as a whole); false, for the caller to return.
    bool Error(int line, size_t at, const std::string& message) {
        Report(DocDiagnostic::ERROR, line, at == std::string::npos ? 0 : Column(line, at), message);
        return false;
    }
    void Warn(int line, size_t at, const std::string& message, const char* kind) {
        Report(DocDiagnostic::WARNING, line, at == std::string::npos ? 0 : Column(line, at), message, kind);
    }
    // An error after which nothing more can be compiled.
    bool Fatal(int line, size_t at, const std::string& message) {
        // Reported first, then stopped: Run looks at stop_ and returns before Finish, so the
        // result holds diagnostics but no document.
        Error(line, at, message);
        stop_ = true;
        return false;
    }

    // ---- the header ----

    // Header lines: "key: value" for the four keys, before the first text.
    bool HeaderKey(const std::string& line, std::string* key, std::string* value, size_t* at) {
        static const char* const keys[] = {"title", "fonts", "pictures", "codepage"};
        for (const char* k : keys) {
            size_t n = std::strlen(k);
            // The key must begin the raw line, in lower case, with the colon right after it: an
            // indented "title:" or "title :" is not a header line.
            if (line.compare(0, n, k) == 0 && line.size() > n && line[n] == ':') {
                *key = k;
                *value = Trim(line.substr(n + 1));
                // Where the value begins, for messages about it; with no value it is the end of
                // the line.
                size_t first = line.find_first_not_of(" \t", n + 1);
                *at = first == std::string::npos ? line.size() : first;
                return true;
            }
        }
        return false;
    }

    void Line(const std::string& raw, int n) {
        std::string trimmed = Trim(raw);
        // Skipped before anything else, so a comment line inside a paragraph does not end it. Text
        // that begins with '#' is written with a backslash before it.
        if (!trimmed.empty() && trimmed[0] == '#') return;
        std::string key, value;
        size_t at;
        if (HeaderKey(raw, &key, &value, &at)) {
            // Holds for a text line that merely begins with one of the keys and a colon too: once
            // the text has started it is an error, not a word of the paragraph.
            if (started_) {
                Error(n, 0, "'" + key + ":' must come before the text");
                return;
            }
            if (key == "title") {
                // Only the title refuses a second line; for the other three keys a later line
                // replaces the earlier.
                if (haveTitle_) {
                    Error(n, 0, "a second title");
                    return;
                }
                haveTitle_ = true;
                titleSource_ = value;
                titleLine_ = n;
                titleAt_ = at;
            } else if (key == "fonts") {
                fontsDir_ = value;
                fontsLine_ = n;
            } else if (key == "pictures") {
                picturesDir_ = value;
            } else {
                codepageName_ = value;
                codepageLine_ = n;
                codepageAt_ = at;
            }
            return;
        }
        if (trimmed.empty()) {
            // Empty lines between the header and the text do nothing, since no paragraph and no
            // page exist yet.
            if (started_) EndParagraph(n);
            return;
        }
        // The first line that is neither header, comment nor blank closes the header.
        if (!started_ && !Start(n)) return;
        if (trimmed[0] == '@')
            Directive(raw, n);
        else
            TextLine(raw, n);
    }

    // After the header: fonts, code page, title, first page. False when nothing can follow.
    bool Start(int n) {
        // The order below matters. The code page comes before the fonts, whose marks are compared
        // with it; the fonts come before the title, which is measured in font 1; and the first
        // page comes last, before any text is placed.
        started_ = true;
        if (!haveTitle_) return Fatal(1, std::string::npos, "missing 'title:' line (the first line: title: NAME)");
        // Folders named in the header are relative to the source's folder; those given as options
        // are used as they stand and win over the header.
        std::string base = DirName(path_);
        std::string fonts = !options_.fontsDir.empty() ? options_.fontsDir
                            : !fontsDir_.empty()       ? Join(base, fontsDir_)
                                                       : base;
        picturesPath_ = !options_.picturesDir.empty() ? options_.picturesDir
                        : !picturesDir_.empty()       ? Join(base, picturesDir_)
                                                      : base;
        std::string cp = !options_.codepage.empty() ? options_.codepage
                         : !codepageName_.empty()   ? codepageName_
                                                    : DEFAULT_CODEPAGE;
        std::string why;
        if (!codePage_.Load(cp, &why)) {
            // The message points at the 'codepage:' line when the name came from there, else at no
            // line and at the option.
            if (options_.codepage.empty() && !codepageName_.empty()) return Fatal(codepageLine_, codepageAt_, why);
            return Fatal(0, std::string::npos, why + " (--codepage)");
        }
        out_->codepage = cp;
        LoadFonts(fonts);
        // LoadFonts goes through all the fonts before it returns, so a missing one shows up here,
        // not inside it.
        if (stop_) return false;
        EncodeTitle();
        return NewPage(n, false);
    }

    void LoadFonts(const std::string& dir) {
        std::string hint = !options_.fontsDir.empty() ? " (--fonts " + options_.fontsDir + ")"
                           : !fontsDir_.empty()
                               ? " (the 'fonts: " + fontsDir_ + "' line, relative to the source's folder)"
                               : " (the fonts are looked for beside the source; give the folder of font1.jqs to "
                                 "font5.jqs with a 'fonts: DIR' line or --fonts DIR)";
        for (int f = 0; f < FONT_COUNT; f++) {
            std::string file = FindFile(dir, "font" + std::to_string(f + 1) + ".jqs");
            std::vector<uint8_t> bytes;
            std::string why;
            // Reads past the widths on purpose, so that a code page mark behind them comes along.
            if (!HostReadHead(file, kWidthFileLimit, &bytes, &why)) {
                // The line is given only when the folder came from a 'fonts:' line; otherwise 0,
                // for no line.
                Fatal(fontsLine_ && options_.fontsDir.empty() ? fontsLine_ : 0, std::string::npos,
                      "cannot read the font widths " + file + ": " + why + hint);
                // The run is already stopped, but the loop goes on so that the other missing fonts
                // are named in the same run.
                continue;
            }
            std::string mark;
            // A file with no more bytes than the widths has no room for a mark, and is taken
            // without this check.
            if (bytes.size() > FONT_CELLS && ReadCodePageMark(bytes.data(), bytes.size(), &mark)) {
                CodePage made;
                std::string ignored;
                // Code pages are compared by their characters, so "852" and "CP852" agree. A mark
                // whose name cannot be loaded is passed over, and one mismatch is reported for all
                // the fonts, which are usually built together.
                if (made.Load(mark, &ignored) && !made.SameAs(codePage_) && !toldFontPage_) {
                    toldFontPage_ = true;
                    int line = options_.codepage.empty() ? codepageLine_ : 0;
                    Error(line, line ? codepageAt_ : std::string::npos,
                          file + " was made for code page " + mark + ", but the document is in " + codePage_.Name() +
                              ": its letters would show as others (build the fonts with --codepage " +
                              codePage_.Name() + ", or write 'codepage: " + mark + "')");
                }
            }
            // The mark must go: HasWidth takes the size of this table as the number of characters
            // the font has. A file shorter than FONT_CELLS keeps its own size.
            if (bytes.size() > FONT_CELLS) bytes.resize(FONT_CELLS);
            widths_[f] = std::move(bytes);
        }
    }

    // The title: drawn with font 1 into a picture 410 pixels wide; any byte but 0 is a character.
    void EncodeTitle() {
        if (titleSource_.empty()) {
            Error(titleLine_, titleAt_, "the title is empty: write the document's name after 'title:'");
            return;
        }
        // The pen within the title; `wide` keeps the width error to one per title while the checks
        // of later characters go on.
        int x = 0;
        bool wide = false;
        for (size_t i = 0; i < titleSource_.size();) {
            size_t at = titleAt_ + i;
            std::string bytes;
            // Encode has moved i past the bad character even when it fails, so continuing cannot
            // loop on it.
            if (!Encode(titleSource_, &i, titleLine_, titleAt_, true, &bytes)) continue;
            for (char c : bytes) {
                const uint8_t b = static_cast<uint8_t>(c);
                if (title_.size() == kMaxTitle) {
                    Error(titleLine_, at, "the title is longer than 79 bytes: " + Quoted(titleSource_));
                    return;
                }
                int cell = FontCell(b);
                if (cell >= int(widths_[0].size())) {
                    Error(titleLine_, at, "a title character is not in font 1 (font1.jqs holds " +
                                              std::to_string(widths_[0].size()) + " widths)");
                    continue;
                }
                // The character's whole cell must fit, not just its width, so a narrow last
                // character can be refused although its pen would end inside.
                if (!wide && x + GLYPH_WIDTH > TITLE_WIDTH) {
                    wide = true;
                    Error(titleLine_, at, "the title is wider than its 410 pixels in font 1 from here: " +
                                              Quoted(titleSource_.substr(at - titleAt_)));
                }
                // Still added after the width error, so the length limit is checked over the whole
                // title.
                title_.push_back(static_cast<char>(b));
                x += widths_[0][cell];
            }
        }
    }

    // ---- characters ----

    // One UTF-8 character of s at *i (s starts at byte `base` of the source line), in the code
    // page: its byte, or when the code page lacks it and the options say so, the bytes of its
    // stand-in (a warning). *i moves past it. False, and said, when it cannot be written.
    bool Encode(const std::string& s, size_t* i, int line, size_t base, bool title, std::string* out) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + *i;
        size_t left = s.size() - *i, len = 1, at = base + *i;
        char32_t cp = p[0];
        if (p[0] >= 0x80) {
            // The length of the sequence from its first byte; 0 marks a byte that cannot begin
            // one, either a continuation byte or 0xF8 and up.
            len = p[0] >= 0xF8 ? 0 : p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
            bool valid = len != 0 && len <= left;
            if (valid) {
                // The mask keeps the payload bits of the first byte. For C3 A9 len is 2 and the
                // mask 0x1F, so cp begins as 3; the next byte adds 0x29, and 3 << 6 | 0x29 is
                // U+00E9.
                cp = p[0] & (0x7F >> len);
                for (size_t k = 1; k < len; k++) {
                    valid &= (p[k] & 0xC0) == 0x80;
                    cp = cp << 6 | (p[k] & 0x3F);
                }
            }
            if (!valid) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", p[0]);
                *i += 1;
                // Just one byte is passed, so reading picks up at the next one, and a good
                // character after a broken one is still read.
                return Error(line, at, std::string("byte ") + hex + " is not UTF-8: save the source as UTF-8");
            }
        }
        *i += len;
        // Matters for the title: TextLine handles the tabs of the text before it calls this.
        if (cp == '\t') cp = ' ';
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            std::string what = "control character " + DescribeChar(cp) + ControlName(cp);
            return Error(line, at, what + " cannot be written: the reader has no such character" +
                                       (cp == 0x0C ? "; use @page for a new page" : ""));
        }
        int b = codePage_.Encode(cp);
        if (b < 0) {
            const std::string standIn = options_.transliterate ? StandIn(cp) : "";
            const std::string option =
                options_.transliterateOption.empty() ? "--transliterate" : options_.transliterateOption;
            if (standIn.empty()) return Error(line, at, NotInCodePage(cp, codePage_, option));
            Warn(line, at, WrittenAsStandIn(cp, codePage_, standIn), STAND_IN_KIND);
            *out = standIn;
            return true;
        }
        // The page text uses bytes below 32 and TEXT_END as its own codes, so a character that
        // falls on one would be obeyed instead of drawn. The title has no such codes and skips the
        // check.
        if (!title && (b < 32 || b == TEXT_END))
            return Error(line, at, DescribeChar(cp) + " is byte " + std::to_string(b) + " in code page " +
                                       codePage_.Name() + ", a code of the page text, not a character" +
                                       (b == TEXT_END ? " (for a space that is kept write '\\ ')" : ""));
        *out = std::string(1, static_cast<char>(b));
        return true;
    }

    bool HasWidth(int font, uint8_t code) const {
        // Asking for a width is what marks a font as used: bit 0 for font 1, so font 3 sets the
        // value 4. Asking for widths of fonts that might fill a tab marks those too.
        out_->fontsUsed |= 1 << (font - 1);
        // A width file may be short; cells at or past its end are characters the font lacks.
        return FontCell(code) < int(widths_[font - 1].size());
    }

    // A cell past the end of a short width file counts 0: such characters and spaces were refused
    // where the text was read, and tabs never make their spaces of a font of width 0.
    int Width(int font, uint8_t code) const {
        return HasWidth(font, code) ? widths_[font - 1][FontCell(code)] : 0;
    }

    void AddGlyph(uint8_t code, int line, size_t at, size_t length) {
        // Refused here, where the source position is at hand, so that layout meets only glyphs
        // that have a width.
        if (!HasWidth(font_, code)) {
            Error(line, at, "character " + std::to_string(code) + " is not in font " + std::to_string(font_) + " (font" +
                                std::to_string(font_) + ".jqs holds " + std::to_string(widths_[font_ - 1].size()) +
                                " widths)");
            return;
        }
        items_.push_back(Item{false, code, font_, link_, line, at, length, 0});
    }

    // A separator's width comes from cell 0 of the font's widths, which must hold one; said once
    // per font.
    bool SpaceHasWidth(int line, size_t at) {
        if (HasWidth(font_, ' ')) return true;
        // The flag is kept per font, as one message about each is enough; the space itself is
        // refused every time.
        if (!toldNoSpace_[font_ - 1])
            Error(line, at, "a space in font " + std::to_string(font_) + ", whose width file holds no widths");
        toldNoSpace_[font_ - 1] = true;
        return false;
    }

    // A breakable space.
    void AddSpace(int line, size_t at) {
        // Runs of spaces become one, and spaces at the start of a paragraph vanish. The width is
        // checked last, so a space that would be dropped anyway causes no error.
        if (items_.empty() || items_.back().space || !SpaceHasWidth(line, at)) return;
        items_.push_back(Item{true, 32, font_, link_, line, at, 1, 0});
    }

    // A tab takes in the spaces next to it; one at the paragraph's start is kept.
    void AddTab(int line, size_t at) {
        if (!SpaceHasWidth(line, at)) return;
        // A space or tab just before is reused: a space and two tabs between words make one item
        // with tabs = 2. Spaces after the tab are then dropped by AddSpace, which sees a space at
        // the end.
        if (items_.empty() || !items_.back().space) items_.push_back(Item{true, 32, font_, link_, line, at, 1, 0});
        items_.back().tabs++;
    }

    // A '{' at s[i]: a font switch {1} to {5}. Returns where the text goes on.
    size_t FontSwitch(const std::string& s, size_t i, int n) {
        // Only this line is searched, so a switch cannot run over a line's end.
        size_t close = s.find('}', i + 1);
        if (close == std::string::npos) {
            Error(n, i, "unclosed '{': a font switch is {1} to {5}; write \\{ for the character");
            // Passes the brace alone, so the rest of the line is still read as text and checked.
            return i + 1;
        }
        std::string inside = s.substr(i + 1, close - i - 1);
        // Exactly one digit. The checks below only pick the message: "{ 3 }" and "{03}" are shown
        // the proper form, "{7}" is told there is no such font.
        if (inside.size() == 1 && inside[0] >= '1' && inside[0] <= '5') {
            font_ = inside[0] - '0';
            return close + 1;
        }
        int64_t number;
        std::string written = Quoted(s.substr(i, close - i + 1));
        if (ParseInt(Trim(inside), &number) && number >= 1 && number <= FONT_COUNT)
            Error(n, i, written + " is not a font switch: write {" + std::to_string(number) +
                            "}, with no spaces or zeros");
        else if (ParseInt(Trim(inside), &number))
            Error(n, i, written + ": there is no font " + Trim(inside) + "; the fonts are {1} to {5}");
        else
            Error(n, i, written + " is not a font switch ({1} to {5}); write \\{ and \\} for braces");
        return close + 1;
    }

    void TextLine(const std::string& raw, int n) {
        std::string s = raw;
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        // Counts the backslashes that end the line. Two are one escaped backslash; three are an
        // escaped one and a line break, so an odd count means a break, and only that last one is
        // taken off.
        size_t backslashes = 0;
        while (backslashes < s.size() && s[s.size() - 1 - backslashes] == '\\') backslashes++;
        bool hardBreak = backslashes % 2 == 1;
        if (hardBreak) s.pop_back();

        // Does nothing at the start of a paragraph or after a forced break, since items_ is empty
        // then.
        AddSpace(n, 0);   // joins this line to the paragraph's previous one
        for (size_t i = 0; i < s.size() && !stop_;) {
            char c = s[i];
            if (c == '\t' && !tabStops_.empty()) {
                // A real tab counts as a tab only while @tabs has set stops; without them it falls
                // to the next branch as a space.
                AddTab(n, i);
                i++;
            } else if (c == ' ' || c == '\t') {
                AddSpace(n, i);
                i++;
            } else if (c == '\\') {
                char e = i + 1 < s.size() ? s[i + 1] : 0;
                if (e == ' ') {
                    // Added as a glyph, so the line cannot break at it and layout does not merge
                    // it with other spaces.
                    AddGlyph(32, n, i, 2);
                } else if (e == 't') {
                    tabStops_.empty() ? AddSpace(n, i) : AddTab(n, i);
                } else if (e && std::strchr("{}[]()\\#@", e)) {
                    // These are ASCII signs, whose byte is the same in every CodePage, so they go
                    // in without Encode.
                    AddGlyph(static_cast<uint8_t>(e), n, i, 2);
                } else {
                    // Takes in the rest of a multi-byte character after the backslash, so the
                    // message quotes it whole and reading does not resume in its middle.
                    size_t end = i + 2;
                    while (end < s.size() && (uint8_t(s[end]) & 0xC0) == 0x80) end++;
                    Error(n, i, "unknown escape " + Quoted(s.substr(i, end - i)) +
                                    ": a backslash goes before { } [ ] ( ) \\ # @ or a space, \\t is a tab, and one ends a line");
                    i = end;
                    continue;
                }
                i += 2;
            } else if (c == '{') {
                i = FontSwitch(s, i, n);
            } else if (c == '[') {
                if (link_ >= 0) {
                    // The outer link stays open: its text goes on, and the next ']' closes it.
                    Error(n, i, "'[' inside a link: a link's text holds no other link (write \\[ for the character)");
                } else {
                    // Glyphs added from now on carry this index, across line ends too, until ']'
                    // or the end of the paragraph. The name is filled in when the target is read.
                    link_ = static_cast<int>(targets_.size());
                    targets_.push_back(Target{"", 0, n, i, false, ""});
                }
                i++;
            } else if (c == ']' && link_ >= 0) {
                // The reference stays good below because ParseTarget adds nothing to targets_. A
                // ']' with no link open does not come here and is an ordinary character.
                Target& target = targets_[link_];
                target.closed = true;   // whatever follows, the link ends here
                // Cleared before the target is looked at, so an error in it does not leave the
                // following text inside the link.
                link_ = -1;
                if (i + 1 >= s.size() || s[i + 1] != '(') {
                    Error(n, i, "expected '(' after ']': a link is [text](target)");
                    i++;
                    continue;
                }
                size_t close = s.find(')', i + 2);
                if (close == std::string::npos) {
                    Error(n, i + 1, "unclosed '(': a link is [text](target)");
                    // Without the closing bracket nobody can tell where the target ends, so the
                    // rest of the line is skipped.
                    i = s.size();
                    continue;
                }
                ParseTarget(s.substr(i + 2, close - i - 2), n, i + 2, &target);
                i = close + 1;
            } else {
                size_t at = i;
                std::string bytes;
                if (Encode(s, &i, n, 0, false, &bytes))
                    for (char b : bytes) AddGlyph(static_cast<uint8_t>(b), n, at, i - at);
            }
        }
        if (hardBreak) {
            // Lays out what has gathered so far as a line of its own. The font and an open link
            // carry on, and no gap is asked for, so the next line follows directly.
            LayOut(n, true);
            items_.clear();
        }
    }

    // A link's target: a document (NAME.jqa, NAME.jqa#PAGE, NAME.jqa#ANCHOR, #ANCHOR for this
    // one), a module (NAME.xm) or silence.
    bool ParseTarget(const std::string& text, int n, size_t at, Target* target) {
        std::string name = text, anchor;
        // Stays -1 when no page is written, which becomes page 1 for a document further down.
        int64_t page = -1;
        size_t hash = text.find('#');
        if (hash != std::string::npos) {
            name = text.substr(0, hash);
            std::string after = text.substr(hash + 1);
            // The first character after '#' decides. "b.jqa#12" is page 12 and "b.jqa#top" an
            // anchor, while "b.jqa#2nd" is read as a page and refused, as is a '#' with nothing
            // after it.
            if (!after.empty() && !std::isdigit(static_cast<unsigned char>(after[0]))) {
                if (!AnchorName(after))
                    return Error(n, at + hash + 1, "an anchor's name is letters, digits, '-' and '_': " + Quoted(text));
                if (name.empty()) {
                    // "#top" stands for this document, so its own name is put in; a caller that
                    // gave none cannot have such links.
                    if (options_.name.empty())
                        return Error(n, at, "a link to " + Quoted("#" + after) + " needs the document's own name");
                    name = options_.name;
                }
                anchor = after;
            } else if (!ParseInt(after, &page) || page < 1 || page > DOC_MOST_PAGES) {
                return Error(n, at + hash, "a link's page is a number from 1 to 999: " + Quoted(text));
            }
        }
        const std::string kinds = "a link opens a document (name.jqa, name.jqa#PAGE, name.jqa#ANCHOR or #ANCHOR), "
                                  "plays a module (name.xm) or stops the music (silence)";
        if (name.empty()) return Error(n, at, "a link needs a target: " + kinds);
        if (!PlainName(name))
            return Error(n, at, Quoted(name) + " is not a name the reader can fetch: at most 12 characters, with no "
                                "folder, no ':' and no '..'");
        bool document = EndsWith(name, ".jqa");
        // A '#' after a module or after silence is an error, even with a valid page number behind
        // it.
        if (!document && hash != std::string::npos)
            return Error(n, at + hash, "only a document (.jqa) has pages and anchors: " + Quoted(text));
        if (!document && !EndsWith(name, ".xm") && name != SILENCE) {
            // Silence is matched exactly, unlike the file endings, so other spellings get a
            // message of their own.
            if (strcasecmp(name.c_str(), SILENCE) == 0)
                return Error(n, at, Quoted(name) + ": only 'silence' in lower case stops the music");
            return Error(n, at, Quoted(name) + " is not a link target: " + kinds);
        }
        // Written only when everything has passed; after an error the target keeps its empty name,
        // and the error keeps the document from being written.
        target->name = name;
        target->anchor = anchor;
        // An anchor's page is put in later, by ResolveOwnAnchors for this document or by the
        // caller for another.
        target->page = document ? (page > 0 ? static_cast<int32_t>(page) : 1) : 0;
        return true;
    }

    // ---- pages and lines ----

    bool NewPage(int n, bool byDirective) {
        if (static_cast<int>(pages_.size()) == DOC_MOST_PAGES)
            return Fatal(n, std::string::npos, "more than 999 pages");
        // May move the pages in memory, so a reference taken from Page() must not be used after
        // this call.
        pages_.emplace_back();
        Page().startLine = n;
        Page().byDirective = byDirective;
        // Every page begins with a font code, because emittedFont is 0 on a new page.
        SetFont(font_);
        return true;
    }

    // Needs at least one page, which Start makes before any text or directive is handled.
    OutPage& Page() {
        return pages_.back();
    }

    void SetFont(int font) {
        // A code is written only on a change, so emittedFont must agree with the last font code in
        // the text; nothing else may write one.
        if (Page().emittedFont != font) {
            Page().text.push_back(TEXT_FONT_CODES[font - 1]);
            Page().emittedFont = font;
        }
    }

    bool Room(int n) {
        // A full page is followed by a new one on the spot. False means that the page limit
        // stopped the run.
        return Page().lines < DOC_PAGE_LINES || NewPage(n, false);
    }

    // The paragraph gap, taken when the next line of text is placed; dropped at a page's top.
    void TakeGap() {
        // On a full page the gap is not counted: the next line opens a new page, and there is no
        // gap at its top.
        if (gapPending_ && Page().lines > 0 && Page().lines < DOC_PAGE_LINES) Page().lines++;
        gapPending_ = false;
    }

    void EndParagraph(int n) {
        bool text = false;
        // A paragraph of spaces alone places nothing and leaves no gap behind it.
        for (const Item& item : items_) text |= !item.space;
        // The gap is only noted here. It is taken when more text is laid out, so none trails at
        // the end of the document or before @page and @line, which cancel it.
        if (text && LayOut(n, false)) gapPending_ = true;
        items_.clear();
        // Checked after layout, so the text is still placed and checked. The error points at the
        // '[' of the link, which may be lines above.
        if (link_ >= 0) {
            const Target& open = targets_[link_];
            targets_[link_].closed = true;
            link_ = -1;
            Error(open.line, open.at, "unclosed '[': a link is [text](target), within one paragraph");
        }
    }

    int LineStart(int font, int n, size_t at) {
        int space = Width(font, 32);
        if (left_ == TEXT_LEFT) return TEXT_LEFT;
        // Guards the division below; the plain left edge is used so that layout can go on looking
        // for other errors.
        if (space == 0) {
            if (!toldSpace_) Error(n, at, "font " + std::to_string(font) + " has a space of width 0: no margin can be made");
            toldSpace_ = true;
            return TEXT_LEFT;
        }
        // The margin is made of whole spaces, so it is rounded up to the next one. With the left
        // edge at 8, a margin of 40 and a space of 5 pixels, 32 becomes 7 spaces, 35 pixels, and
        // the line starts at 43.
        return TEXT_LEFT + (left_ - TEXT_LEFT + space - 1) / space * space;
    }

    // The spaces that a separator puts at pen x: itself, or for a tab the spaces that reach the
    // next stop (past the last stop a tab is one space). The spaces come from whichever fonts reach
    // the stop exactly, or else pass it by the least; the separator's own font is used first.
    std::vector<Item> Separator(const Item& sep, int x) const {
        if (sep.tabs == 0) return {sep};
        int target = x;
        for (int t = 0; t < sep.tabs; t++) {
            // upper_bound finds the first stop beyond the pen, so a tab at a stop goes on to the
            // next: with stops 100 and 200, a tab at pen 100 reaches 200. It needs tabStops_ in
            // rising order.
            auto stop = std::upper_bound(tabStops_.begin(), tabStops_.end(), target);
            target = stop != tabStops_.end() ? *stop : target + Width(sep.font, 32);
        }
        const int distance = target - x;
        // The separator's own font is put first, at index 0, and the others follow in number
        // order.
        int widths[FONT_COUNT], order[FONT_COUNT] = {sep.font};
        for (int f = 1, k = 1; f <= FONT_COUNT; f++)
            if (f != sep.font) order[k++] = f;
        for (int k = 0; k < FONT_COUNT; k++) widths[k] = Width(order[k], 32);
        // reach[s]: the fewest spaces of the other fonts that add up to s (-1: none do).
        const int most = distance + GLYPH_WIDTH;
        // `last` remembers the font whose space completed each sum, so that the spaces can be
        // listed afterwards. The tables reach one glyph cell past the stop, the furthest a tab may
        // overshoot.
        std::vector<int> reach(most + 1, -1), last(most + 1, -1);
        reach[0] = 0;
        for (int v = 1; v <= most; v++)
            for (int k = 1; k < FONT_COUNT; k++)
                if (widths[k] > 0 && widths[k] <= v && reach[v - widths[k]] >= 0 &&
                    (reach[v] < 0 || reach[v - widths[k]] + 1 < reach[v])) {
                    // Sums are built from small to large: each is a smaller reachable sum plus one
                    // space, and the way with fewer spaces is kept.
                    reach[v] = reach[v - widths[k]] + 1;
                    last[v] = k;
                }
        const Item space{true, 32, order[0], sep.link, sep.line, sep.at, sep.length, 0};
        // Exact totals come first, then one pixel more each time; within a total, as many spaces
        // of the own font as possible. For 11 pixels with an own space of 4 and another font's of
        // 3, two of 4 leave 3, which one of the other fills.
        for (int total = distance; total <= most; total++)
            for (int own = widths[0] ? total / widths[0] : 0; own >= 0; own--) {
                int rest = total - own * widths[0];
                if (reach[rest] < 0) continue;
                std::vector<Item> spaces(own, space);
                // Walks back from the rest to 0, taking off the space that `last` names at each
                // sum.
                for (int v = rest; v > 0; v -= widths[last[v]]) {
                    spaces.push_back(space);
                    spaces.back().font = order[last[v]];
                }
                return spaces;
            }
        return {};
    }

    // The items of a line from pen x: each word's separator (but the first word's, unless it is a
    // leading tab) expanded into its spaces, then the word's glyphs.
    std::vector<Item> LineItems(const std::vector<const Word*>& line, int x) const {
        std::vector<Item> items;
        for (size_t w = 0; w < line.size(); w++) {
            // The first word of a line loses its separator, which was used up by the line break.
            if (w > 0 || line[w]->leading)
                for (const Item& space : Separator(line[w]->space, x)) {
                    items.push_back(space);
                    // The pen has to move along here, because the width of a later tab depends on
                    // where it starts.
                    x += Width(space.font, space.code);
                }
            for (const Item& g : line[w]->glyphs) {
                items.push_back(g);
                x += Width(g.font, g.code);
            }
        }
        return items;
    }

    // Whether every cell of the items from pen x lies inside the page; *end is the pen after them.
    bool Inside(const Item* first, const Item* last, int x, int* end) const {
        for (const Item* item = first; item != last; item++) {
            // The whole cell is tested, as a glyph is drawn in it whatever its width; a narrow
            // character near the edge can therefore fail although its pen would end inside.
            if (x + GLYPH_WIDTH > PAGE_WIDTH) return false;
            x += Width(item->font, item->code);
        }
        *end = x;
        return x <= PAGE_WIDTH;
    }
    bool Inside(const std::vector<Item>& items, int x, int* end) const {
        return Inside(items.data(), items.data() + items.size(), x, end);
    }

    // Whether `word` placed at pen *x (after its separator unless it starts the line) keeps every
    // cell inside the page and ends by the margin; *x moves past it.
    bool Fits(const Word& word, bool starts, int* x) const {
        // Worked on in a copy: *x is left alone when a cell falls outside the page. When just the
        // margin is passed, *x has moved although the answer is false, so LayOut tries with a copy
        // of its own.
        int end = *x;
        if ((!starts || word.leading) && word.space.tabs == 0) {   // a plain space is its own item
            if (!Inside(&word.space, &word.space + 1, end, &end)) return false;
        } else if (!starts || word.leading) {
            if (!Inside(Separator(word.space, end), end, &end)) return false;
        }
        if (!Inside(word.glyphs.data(), word.glyphs.data() + word.glyphs.size(), end, &end)) return false;
        *x = end;
        // The right margin is tested against the pen, the page edge against whole cells; with the
        // margin near the edge the second can be the stricter.
        return end <= right_;
    }

    // The source text of a word (its glyphs lie on one source line).
    std::string WordText(const Word& word) const {
        const Item& first = word.glyphs.front();
        const Item& last = word.glyphs.back();
        const std::string& s = lines_[first.line - 1];
        // Should the last glyph come from another source line, the text is taken to the end of the
        // first one.
        size_t end = last.line == first.line ? last.at + last.length : s.size();
        return s.substr(first.at, end > first.at ? end - first.at : 0);
    }

    void TooWide(const Word& word, int start) {
        int width = 0;
        for (const Item& g : word.glyphs) width += Width(g.font, g.code);
        Error(word.glyphs[0].line, word.glyphs[0].at,
              "the word " + Quoted(WordText(word)) + " is wider than the line: " + std::to_string(width) +
                  " pixels from column " + std::to_string(start) + " pass the margin at " + std::to_string(right_) +
                  " (or a cell the page's 640 columns)");
    }

    bool LayOut(int n, bool hardBreak) {
        // Starts with one empty word to take the first glyphs.
        std::vector<Word> words(1);
        for (const Item& item : items_) {
            if (item.space) {
                // A separator opens a new word only after glyphs; at the very start a plain space
                // is dropped and a tab is kept as the leading one.
                if (!words.back().glyphs.empty()) {
                    words.emplace_back();
                    words.back().hasSpace = true;
                    words.back().space = item;
                } else if (item.tabs > 0 && words.size() == 1) {
                    words.back().hasSpace = words.back().leading = true;
                    words.back().space = item;
                }
            } else {
                words.back().glyphs.push_back(item);
            }
        }
        // A separator at the end has opened a word that got no glyphs. It must go, since the code
        // below takes the first glyph of each word.
        if (words.back().glyphs.empty()) words.pop_back();
        // Comes before the line is placed, so the gap lies above this text. A forced blank line
        // takes it as well.
        TakeGap();
        if (words.empty()) {
            if (hardBreak) {
                // A backslash alone on a line, with no text gathered, makes one blank line.
                if (!Room(n)) return false;
                Page().lines++;
            }
            return true;
        }

        // Points into `words`, which must not grow from here on.
        std::vector<const Word*> line;
        int start = 0, x = 0;
        // Greedy filling: each word joins the line if it fits, else the line is placed and the
        // word begins the next one.
        for (const Word& word : words) {
            if (!line.empty()) {
                int end = x;
                if (Fits(word, false, &end)) {
                    line.push_back(&word);
                    x = end;
                    continue;
                }
                // False means that the page limit or the page's byte limit was hit; the rest of
                // the paragraph is given up.
                if (!PlaceLine(line, start, n)) return false;
                line.clear();
            }
            // The start is found anew for each line, because the margin is made of spaces in the
            // font of its first word.
            start = LineStart(word.glyphs[0].font, word.glyphs[0].line, word.glyphs[0].at);
            x = start;
            if (!Fits(word, true, &x)) {
                TooWide(word, start);
                // A word that does not fit even alone is left out after its error, and the next
                // word starts the line instead.
                continue;
            }
            line.push_back(&word);
        }
        return line.empty() || PlaceLine(line, start, n);
    }

    bool TooManyLinks(int line, size_t at) {
        // insert tells whether the page was already in the set, so each page gets this error once.
        if (toldLinks_.insert(static_cast<int>(pages_.size())).second)
            Error(line, at, "more than 40 links on page " + std::to_string(pages_.size()) +
                                ": the reader's link table holds 40");
        return false;
    }

    bool PlaceLine(const std::vector<const Word*>& line, int start, int n) {
        // Worked out from `start`, before any padding: this is the width that alignment uses.
        std::vector<Item> items = LineItems(line, start);
        bool tabbed = false;
        for (const Word* word : line) tabbed |= word->space.tabs > 0;
        int width = 0;
        for (const Item& item : items) width += Width(item.font, item.code);

        // Alignment and the left margin are made of spaces in the first glyph's font; a line with
        // tabs keeps to the left, where its stops are.
        int padFont = line[0]->glyphs[0].font, space = Width(padFont, 32);
        // Turns the start back into spaces. LineStart made it a whole number of them, so 43 with a
        // space of 5 gives exactly 7.
        int pads = space ? (start - TEXT_LEFT) / space : 0;
        if (space && align_ != Align::Left && !tabbed) {
            int room = right_ - start - width;
            int extra = (align_ == Align::Center ? room / 2 : room) / space;
            int end;
            while (extra > 0 && !Inside(items, start + extra * space, &end)) extra--;
            pads += extra;
        }
        // Must come before the anchors land and before Page() is taken, since it may begin the
        // page this line goes on.
        if (!Room(n)) return false;
        LandAnchors();
        OutPage& page = Page();
        // Writes one new-line code for each line place since the last text, which covers gaps and
        // @line as well.
        while (page.penLine < page.lines) {
            page.text.push_back(TEXT_NEW_LINE);
            page.penLine++;
        }
        const int top = TEXT_TOP + TEXT_LINE_HEIGHT * page.lines;
        // With no padding the first item sets its own font, so no needless code is written.
        if (pads) SetFont(padFont);
        page.text.insert(page.text.end(), pads, 32);
        int x = TEXT_LEFT + pads * space;

        // Neighbouring items of one link form a run, and each run becomes one box. A link broken
        // over two lines thus gets a box, and a record in the page's table, on each.
        int runLink = -1, runStart = 0;
        auto closeRun = [&](int end) {
            if (runLink < 0) return;
            const Target& target = targets_[runLink];
            // The box is dropped and the text stays; the error keeps the document from being
            // written.
            if (static_cast<int>(page.links.size()) == DOC_LINKS) {
                TooManyLinks(target.line, target.at);
                return;
            }
            // One row above the line to the row just below it, converted to the rows of the link
            // table.
            page.links.push_back(OutLink{runStart - 1, static_cast<int32_t>(LinkRowOfPageRow(top - 1)), end,
                                         static_cast<int32_t>(LinkRowOfPageRow(top + TEXT_LINE_HEIGHT)), runLink,
                                         target.line});
        };
        for (const Item& item : items) {
            if (item.link != runLink) {
                closeRun(x);
                runLink = item.link;
                runStart = x;
            }
            SetFont(item.font);
            page.text.push_back(item.code);
            // Kept beside the bytes for the checks at the end, which need to know where each
            // character stands.
            out_->chars.push_back(PlacedChar{static_cast<int32_t>(pages_.size()), x, top, item.code, item.font,
                                             item.link, item.line});
            x += Width(item.font, item.code);
        }
        // A link that reaches the end of the line has no later item to close it.
        closeRun(x);
        if (page.text.size() >= PAGE_TEXT_MOST_BYTES) {   // the end code must fit as well
            const Item& first = line[0]->glyphs[0];
            // Other lines may still run into the same full page, so it is told once per page.
            if (toldText_.insert(static_cast<int>(pages_.size())).second)
                Error(first.line, first.at, "the text of page " + std::to_string(pages_.size()) + " passes " +
                                                std::to_string(PAGE_TEXT_MOST_BYTES) + " bytes from this line");
            return false;
        }
        page.lines++;
        return true;
    }

    // ---- directives ----

    // One "@" line: @font changes the font inside a paragraph; every other directive ends it.
    void Directive(const std::string& line, int n) {
        // Line calls this only for a line whose first word begins with '@', so args[0] exists.
        std::vector<Arg> args = SplitArgs(line);
        const std::string& d = args[0].text;
        if (d == "@font") {
            int64_t f;
            if (args.size() != 2 || !ParseInt(args[1].text, &f) || f < 1 || f > FONT_COUNT) {
                Error(n, args[0].at, "usage: @font N, with N from 1 to 5");
                return;
            }
            // Changes the font of the glyphs to come; the font code is written when they are
            // placed.
            font_ = static_cast<int>(f);
            return;
        }
        // Done before the name is checked, so a misspelt directive ends the paragraph as well.
        EndParagraph(n);
        // Laying out the paragraph may have hit a limit, after which there may be no page to work
        // on.
        if (stop_) return;
        if (d == "@page") return PageDirective(args, n);
        if (d == "@line") return LineDirective(args, n);
        if (d == "@align") return AlignDirective(args, n);
        if (d == "@margin") return MarginDirective(args, n);
        if (d == "@picture") return PictureDirective(args, n);
        if (d == "@area") return AreaDirective(args, n);
        if (d == "@anchor") return AnchorDirective(args, n);
        if (d == "@tabs") return TabsDirective(args, n);
        const std::string nearest =
            Nearest(d, {"@page", "@line", "@align", "@margin", "@picture", "@area", "@anchor", "@tabs", "@font"});
        Error(n, args[0].at,
              "unknown directive " + Quoted(d) + (nearest.empty() ? "" : ": did you mean " + nearest + "?") +
                  " (write \\@ to start a text line with '@')");
    }

    // Argument k of a directive as a number from lo to hi.
    bool Number(const std::vector<Arg>& args, int n, size_t k, const char* what, int64_t lo, int64_t hi,
                int64_t* v) {
        if (k >= args.size()) return Error(n, std::string::npos, args[0].text + " needs its " + what);
        // Both bounds are allowed values. *v is set before they are checked, so it means something
        // only after true.
        if (!ParseInt(args[k].text, v) || *v < lo || *v > hi)
            return Error(n, args[k].at, args[0].text + ": " + what + " is a number from " + std::to_string(lo) +
                                            " to " + std::to_string(hi) + ", not " + Quoted(args[k].text));
        return true;
    }

    void PageDirective(const std::vector<Arg>& args, int n) {
        if (args.size() != 1) {
            Error(n, args[1].at, "usage: @page (nothing after it)");
            return;
        }
        // A gap would be dropped at the top of the new page anyway; cancelling it keeps it from
        // surviving into later text.
        gapPending_ = false;
        NewPage(n, true);
    }

    void LineDirective(const std::vector<Arg>& args, int n) {
        int64_t count = 1;
        if (args.size() > 2) {
            Error(n, args[2].at, "usage: @line [N]");
            return;
        }
        if (args.size() == 2 && !Number(args, n, 1, "N", 1, DOC_PAGE_LINES * DOC_MOST_PAGES, &count)) return;
        gapPending_ = false;
        for (int64_t k = 0; k < count; k++) {
            // A count larger than the rest of the page runs on to further pages.
            if (!Room(n)) return;
            Page().lines++;
        }
    }

    void AlignDirective(const std::vector<Arg>& args, int n) {
        const std::string value = args.size() == 2 ? args[1].text : "";
        if (value == "left") align_ = Align::Left;
        else if (value == "center") align_ = Align::Center;
        else if (value == "right") align_ = Align::Right;
        else Error(n, args.size() > 1 ? args[1].at : args[0].at, "usage: @align left|center|right");
    }

    void MarginDirective(const std::vector<Arg>& args, int n) {
        int64_t l, r;
        if (args.size() != 3) {
            Error(n, args[0].at, "usage: @margin LEFT RIGHT (8 <= LEFT < RIGHT <= 640)");
            return;
        }
        // LEFT has to be read first, as RIGHT must be at least one more; || keeps that order and
        // stops at the first error.
        if (!Number(args, n, 1, "LEFT", TEXT_LEFT, PAGE_WIDTH - 1, &l) || !Number(args, n, 2, "RIGHT", l + 1, PAGE_WIDTH, &r))
            return;
        // Both are set only when both are valid, so right_ stays greater than left_.
        left_ = static_cast<int>(l);
        right_ = static_cast<int>(r);
    }

    bool NameArg(const Arg& arg, int n, const char* what) {
        if (PlainName(arg.text)) return true;
        return Error(n, arg.at, std::string(what) + " " + Quoted(arg.text) +
                                    " is not a name the reader can fetch: at most 12 characters, with no folder, no ':' "
                                    "and no '..'");
    }

    void PictureDirective(const std::vector<Arg>& args, int n) {
        int64_t x, y;
        if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && args[4].text != "keyed")) {
            Error(n, args[0].at, "usage: @picture NAME X Y [keyed]");
            return;
        }
        if (!NameArg(args[1], n, "the picture")) return;
        if (!Number(args, n, 2, "X", 0, PAGE_WIDTH - 1, &x) || !Number(args, n, 3, "Y", 0, PAGE_HEIGHT - 1, &y)) return;
        const std::string& name = args[1].text;
        std::string file = FindFile(picturesPath_, name);
        std::vector<uint8_t> head;
        std::string why;
        // Only the header is read: the size is all that is needed to check the place.
        if (!HostReadHead(file, PICTURE_HEADER_BYTES, &head, &why)) {
            // The caller lists pictures, in lower case, about which it wants no further error
            // here; the directive is then skipped in silence.
            if (options_.refusedPictures.count(Lower(name))) return;
            const std::string nearest = DidYouMean(name, PicturesIn(picturesPath_));
            // When the caller describes its picture sources, the message names the .png and .btm
            // it could have used instead of a path.
            if (!options_.pictureSources.empty()) {
                const std::string stem = name.size() > 4 && EndsWith(name, ".btm") ? name.substr(0, name.size() - 4) : name;
                Error(n, args[1].at, "cannot read the picture " + name + ": no " + stem + ".png or " + stem + ".btm in " +
                                         options_.pictureSources + nearest);
                return;
            }
            Error(n, args[1].at, "cannot read the picture " + file + ": " + why + nearest +
                                     (picturesDir_.empty() && options_.picturesDir.empty()
                                          ? " (pictures are looked for beside the source; a 'pictures: DIR' line or "
                                            "--pictures DIR names their folder)"
                                          : ""));
            return;
        }
        PictureHeader header;
        if (!ReadPictureHeader(ByteView(head.data(), head.size()), &header)) {
            Error(n, args[1].at, "the picture " + file + " is shorter than its 4-byte header");
            return;
        }
        int w = header.width, h = header.height;
        std::string off;
        // Both edges are checked, and one message holds both faults: a picture 100 wide at X 600
        // gives "600 + 100 > 640".
        if (x + w > PAGE_WIDTH) off = "its right edge: " + std::to_string(x) + " + " + std::to_string(w) + " > 640";
        if (y + h > PAGE_HEIGHT)
            off += (off.empty() ? "its bottom: " : "; its bottom: ") + std::to_string(y) + " + " + std::to_string(h) +
                   " > 320";
        if (!off.empty()) {
            Error(n, args[1].at, "the picture " + name + " (" + std::to_string(w) + " x " + std::to_string(h) +
                                     ") does not fit the page at " + std::to_string(x) + ", " + std::to_string(y) +
                                     ": " + off);
            return;
        }
        if (Page().pictures.size() == size_t(DOC_PICTURES)) {
            if (toldPictures_.insert(static_cast<int>(pages_.size())).second)
                Error(n, args[0].at, "more than " + std::to_string(DOC_PICTURES) + " pictures on page " +
                                         std::to_string(pages_.size()) + ": the reader draws the first " +
                                         std::to_string(DOC_PICTURES));
            return;
        }
        // After all the checks, so a refused picture does not take the anchors waiting before it.
        LandAnchors();
        // The two lists grow together, entry for entry: Finish takes the picture's source line
        // from the second.
        Page().pictures.push_back(PictureRecord{name, static_cast<int32_t>(x),
                                                static_cast<int32_t>(PictureRowOfPageRow(y)), args.size() == 5 ? 1 : 0});
        Page().placed.push_back(PlacedPicture{name, int(x), int(y), w, h, n, args[1].at});
    }

    void AreaDirective(const std::vector<Arg>& args, int n) {
        int64_t x, y, w, h;
        if (args.size() != 6) {
            Error(n, args[0].at, "usage: @area X Y W H TARGET");
            return;
        }
        // The order counts, since the limit of W depends on X and that of H on Y: at X 600 an area
        // is at most 40 wide.
        if (!Number(args, n, 1, "X", 0, PAGE_WIDTH - 1, &x) || !Number(args, n, 2, "Y", 0, PAGE_HEIGHT - 1, &y) ||
            !Number(args, n, 3, "W", 1, PAGE_WIDTH - x, &w) || !Number(args, n, 4, "H", 1, PAGE_HEIGHT - y, &h))
            return;
        Target target;
        target.line = n;
        target.at = args[5].at;
        target.closed = true;
        if (!ParseTarget(args[5].text, n, args[5].at, &target)) return;
        if (static_cast<int>(Page().links.size()) == DOC_LINKS) {
            TooManyLinks(n, args[0].at);
            return;
        }
        // The page is settled and the area accepted, so anchors waiting above it land here.
        LandAnchors();
        targets_.push_back(target);
        // The same kind of box as for text: an area at X 10 with W 20 is stored from 9 to 30.
        Page().links.push_back(OutLink{static_cast<int32_t>(x - 1), static_cast<int32_t>(LinkRowOfPageRow(y - 1)),
                                       static_cast<int32_t>(x + w), static_cast<int32_t>(LinkRowOfPageRow(y + h)),
                                       static_cast<int>(targets_.size() - 1), n});
    }

    // An anchor lands on the page of what follows it: the next line of text, picture or area.
    void AnchorDirective(const std::vector<Arg>& args, int n) {
        if (args.size() != 2 || !AnchorName(args[1].text)) {
            Error(n, args[args.size() > 1 ? 1 : 0].at, "usage: @anchor NAME (letters, digits, '-' and '_')");
            return;
        }
        // emplace leaves an existing entry alone, so `known` gives the line of the first use of
        // the name.
        auto [known, fresh] = anchorLines_.emplace(args[1].text, n);
        if (!fresh) {
            Error(n, args[1].at, "anchor " + Quoted(args[1].text) + " is already on line " + std::to_string(known->second));
            return;
        }
        pendingAnchors_.push_back(args[1].text);
    }

    void LandAnchors() {
        // Several anchors in a row land together, each on the current page.
        for (const std::string& name : pendingAnchors_) out_->anchors[name] = static_cast<int32_t>(pages_.size());
        pendingAnchors_.clear();
    }

    // @tabs STOP...: rising page columns; none ends the stops, and tabs are spaces again.
    void TabsDirective(const std::vector<Arg>& args, int n) {
        std::vector<int> stops;
        for (size_t k = 1; k < args.size(); k++) {
            int64_t stop;
            const std::string what = "stop " + std::to_string(k);
            // Each stop must be greater than the one before, the order that the search in
            // Separator relies on, and must leave room for a glyph cell.
            if (!Number(args, n, k, what.c_str(), stops.empty() ? TEXT_LEFT : stops.back() + 1, PAGE_WIDTH - GLYPH_WIDTH,
                        &stop))
                return;
            stops.push_back(static_cast<int>(stop));
        }
        // Replaced as a whole, and only when every stop was valid; after an error the old stops
        // stay.
        tabStops_ = stops;
    }

    // Links to this document's anchors get their pages; those to other documents are listed for
    // the build, by the index of their target.
    std::map<int, size_t> ResolveOwnAnchors() {
        const int32_t last = static_cast<int32_t>(pages_.size());
        // An anchor on page 7 moves to page 6 when page 7 was dropped as empty, so no link leads
        // past the end.
        for (auto& [name, page] : out_->anchors) page = std::min(page, last);   // on a dropped empty page
        std::map<int, size_t> pending;
        for (size_t k = 0; k < targets_.size(); k++) {
            Target& t = targets_[k];
            if (t.anchor.empty()) continue;
            // Names are compared without case, so a link that spells this document's name in
            // capitals is still its own.
            if (!options_.name.empty() && strcasecmp(t.name.c_str(), options_.name.c_str()) == 0) {
                auto found = out_->anchors.find(t.anchor);
                if (found == out_->anchors.end())
                    Error(t.line, t.at, "no '@anchor " + t.anchor + "' in this document" + AnchorHint(t.anchor, out_->anchors));
                else
                    t.page = found->second;
            } else {
                // Ties the target to its entry in anchorLinks, whose offsets can be filled in only
                // when the document's bytes exist.
                pending[static_cast<int>(k)] = out_->anchorLinks.size();
                out_->anchorLinks.push_back(AnchorLink{t.name, t.anchor, t.line, Column(t.line, t.at), {}});
            }
        }
        return pending;
    }

    // The offsets of the page fields of links to other documents' anchors in the written document.
    void AnchorLinkOffsets(const std::vector<DocumentPage>& pages, const std::map<int, size_t>& pending) {
        ByteView view(out_->document.data(), out_->document.size());
        for (size_t p = 0; p < pages.size() && !pending.empty(); p++) {
            // The page records are found in the written bytes, with pages counted from 1 and p
            // from 0.
            int32_t record = -1;
            if (!FindPageRecord(view, static_cast<int32_t>(p + 1), &record)) continue;
            size_t links = PageLinksAt(record, pages[p].pictures.size());
            // Finish copied the links in this same order, so link k of the page is record k of its
            // table. A link that was broken over lines has several records and gets an offset for
            // each.
            for (size_t k = 0; k < pages_[p].links.size(); k++) {
                auto anchor = pending.find(pages_[p].links[k].target);
                if (anchor != pending.end())
                    out_->anchorLinks[anchor->second].offsets.push_back(links + DOC_LINK_BYTES * k + DOC_LINK_PAGE_AT);
            }
        }
    }

    // ---- the end ----

    // A trailing page that shows nothing (a last @page, empty lines) is dropped, and said.
    void DropEmptyLastPages() {
        // At least one page stays, even when the document shows nothing at all. Several empty
        // pages at the end are dropped one after another.
        while (pages_.size() > 1) {
            const OutPage& last = pages_.back();
            bool shows = !last.pictures.empty() || !last.links.empty();
            // Spaces do not count as something shown; pictures and links do, even where no text
            // goes with them.
            for (const PlacedChar& c : out_->chars) shows |= c.page == int32_t(pages_.size()) && c.code != ' ';
            if (shows) return;
            Warn(last.startLine, std::string::npos,
                 std::string(last.byDirective ? "this @page" : "this line") + " begins page " +
                     std::to_string(pages_.size()) + ", which shows nothing; the empty last page is left out",
                 "empty-page");
            pages_.pop_back();
            const int32_t kept = static_cast<int32_t>(pages_.size());
            std::vector<PlacedChar>& chars = out_->chars;
            // Removes the spaces that stood on the dropped page, so that no character refers to a
            // page that is gone.
            chars.erase(std::remove_if(chars.begin(), chars.end(), [&](const PlacedChar& c) { return c.page > kept; }),
                        chars.end());
        }
    }

    // Pictures are drawn after the text, over it: say where one covers characters.
    void WarnPicturesOverText() {
        for (size_t p = 0; p < pages_.size(); p++)
            for (const PlacedPicture& picture : pages_[p].placed)
                for (const PlacedChar& c : out_->chars) {
                    if (c.page != int32_t(p + 1) || c.code == ' ') continue;
                    // A character of width 0 counts as one pixel wide, so that it can still
                    // overlap.
                    int right = c.x + std::max(1, Width(c.font, c.code));
                    // The two rectangles overlap when each begins before the other ends, across
                    // and down.
                    if (c.x < picture.x + picture.width && right > picture.x && c.y < picture.row + picture.height &&
                        c.y + GLYPH_HEIGHT > picture.row) {
                        Warn(picture.line, picture.at,
                             "the picture " + picture.name + " (" + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + " at " + std::to_string(picture.x) + ", " +
                                 std::to_string(picture.row) + ") covers text of line " + std::to_string(c.line) +
                                 " (page " + std::to_string(p + 1) + ", from column " + std::to_string(c.x) +
                                 ", row " + std::to_string(c.y) + "): pictures are drawn over the text",
                             "covers-text");
                        // The first covered character is enough: each picture placed gives at most
                        // one warning.
                        break;
                    }
                }
    }

    void Finish(int n) {
        EndParagraph(n);
        if (stop_) return;
        // Anchors with nothing after them land on the last page. This has to come before empty
        // pages are dropped, so that ResolveOwnAnchors can move them back if that page goes.
        LandAnchors();
        DropEmptyLastPages();
        WarnPicturesOverText();
        // Must run before the links are copied below, as the copies take the page from the target.
        const std::map<int, size_t> pending = ResolveOwnAnchors();
        out_->pages = static_cast<int32_t>(pages_.size());
        std::vector<DocumentPage> pages;
        for (const OutPage& page : pages_) {
            DocumentPage& out = pages.emplace_back();
            out.number = static_cast<int32_t>(pages.size());
            out.text = page.text;
            // PlaceLine kept room for this byte when it checked the page's size.
            out.text.push_back(TEXT_END);
            out.pictures = page.pictures;
            // Source lines of the page's pictures and links, in the order of their records, for a
            // caller that reports on them later.
            std::vector<int>& pictureLines = out_->pictureLines.emplace_back();
            for (const PlacedPicture& picture : page.placed) pictureLines.push_back(picture.line);
            std::vector<int>& linkLines = out_->linkLines.emplace_back();
            for (const OutLink& l : page.links) {
                out.links.push_back(LinkRecord{l.x1, l.y1, l.x2, l.y2, targets_[l.target].page, targets_[l.target].name});
                linkLines.push_back(l.line);
            }
        }
        // With errors the page count and the line lists are filled in, but the document stays
        // empty.
        if (errors_ > 0) return;
        out_->document = WriteDocument(title_, out_->pages, pages);
        // Needs the written bytes, as the offsets are places in them.
        AnchorLinkOffsets(pages, pending);
        const std::string mark = CodePageMark(codePage_.Name());
        // Behind everything the document's records use, so the offsets found above stay right.
        out_->document.insert(out_->document.end(), mark.begin(), mark.end());
    }

    std::string path_;
    DocCompileOptions options_;
    DocCompileResult* out_;
    std::vector<std::string> lines_;
    int errors_ = 0;
    bool stop_ = false;

    bool started_ = false, haveTitle_ = false, gapPending_ = false;
    bool toldFontPage_ = false, toldSpace_ = false, toldNoSpace_[FONT_COUNT] = {};
    // Filled through insert, whose result tells whether the page was told of before.
    std::set<int> toldLinks_, toldPictures_, toldText_;   // pages told of too many links, pictures, text bytes
    std::string titleSource_, title_, fontsDir_, picturesDir_, codepageName_, picturesPath_;
    // 0 means that the header had no such line; messages then name no line.
    int titleLine_ = 1, fontsLine_ = 0, codepageLine_ = 0;
    size_t titleAt_ = 0, codepageAt_ = 0;
    // Indexed by font number less one. After LoadFonts each holds at most FONT_CELLS widths, and
    // its size is the number of characters the font has.
    std::vector<uint8_t> widths_[FONT_COUNT];
    CodePage codePage_;

    // The font and the margins last from one paragraph to the next; link_ is -1 again after each.
    int font_ = 1, link_ = -1, left_ = TEXT_LEFT, right_ = 632;
    Align align_ = Align::Left;
    // The glyphs and spaces of the current paragraph, or of its part after the last forced break,
    // not yet laid out.
    std::vector<Item> items_;
    std::vector<Target> targets_;
    std::vector<int> tabStops_;
    // Anchors read but not yet on a page, since what follows them may begin a new one.
    std::vector<std::string> pendingAnchors_;
    std::map<std::string, int> anchorLines_;
    std::vector<OutPage> pages_;
};

}  // namespace

bool CompileDocumentText(const std::string& path, const std::string& text, const DocCompileOptions& options,
                         DocCompileResult* out) {
    *out = DocCompileResult();
    // All results go into *out, which was emptied first; the path serves messages and relative
    // folders, so the text need not come from that file.
    Compiler(path, options, out).Run(text);
    return out->Errors() == 0;
}

bool CompileDocumentFile(const std::string& path, const DocCompileOptions& options, DocCompileResult* out) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(path, kSourceInput, &bytes, &why)) {
        *out = DocCompileResult();
        out->diagnostics.push_back(DocDiagnostic{DocDiagnostic::ERROR, path, 0, 0, "cannot read the source: " + why});
        return false;
    }
    return CompileDocumentText(path, std::string(bytes.begin(), bytes.end()), options, out);
}

std::string AnchorHint(const std::string& anchor, const std::map<std::string, int32_t>& anchors) {
    constexpr size_t kListed = 12;
    std::vector<std::string> names;
    // A map gives the names in sorted order, so the list in the message is stable.
    for (const auto& [name, page] : anchors) names.push_back(name);
    std::string nearest = Nearest(anchor, names);
    if (!nearest.empty()) return " (did you mean '" + nearest + "'?)";
    if (names.empty()) return "; it has no anchors";
    if (names.size() <= kListed) return "; its anchors: " + ListOf(names);
    // With 15 anchors the first 12 are listed, followed by "and 3 more".
    const size_t more = names.size() - kListed;
    names.resize(kListed);
    std::string listed;
    for (const std::string& name : names) listed += name + ", ";
    return "; its anchors: " + listed + "and " + std::to_string(more) + " more";
}

void SetLinkPage(std::vector<uint8_t>* document, size_t offset, int32_t page) {
    uint32_t v = static_cast<uint32_t>(page);
    // Four bytes, lowest first: page 300 is written as 2C 01 00 00. Bytes that would lie past the
    // end of the document are not written.
    for (size_t i = 0; i < 4 && offset + i < document->size(); i++) (*document)[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
