// The document compiler: source lines -> paragraphs of glyphs -> lines -> pages -> ".jqa" bytes.
#include "tools/docs/doc_compiler.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "format/document_writer.h"
#include "format/font_cells.h"
#include "format/page_text.h"
#include "tools/io/tool_files.h"

namespace {

constexpr size_t kMaxName = DOC_NAME_BYTES - 1, kMaxTitle = DOC_TITLE_BYTES - 1;

// One glyph or one breakable space of a paragraph.
struct Item {
    bool space;
    uint8_t code;
    int font;   // 1 to 5
    int link;   // index into targets, or -1
    int line;
};

struct Word {
    std::vector<Item> glyphs;
    bool hasSpace = false;
    Item space{};   // the space before the word, when not first on its line
};

struct Target {
    std::string name;
    int32_t page = 0;
    int line = 0;
    bool closed = false;
};

struct OutLink {
    int32_t x1, y1, x2, y2;
    int target;
};

struct OutPage {
    std::vector<uint8_t> text;
    int lines = 0;
    int penLine = 0;
    int emittedFont = 0;
    std::vector<PictureRecord> pictures;
    std::vector<OutLink> links;
};

enum class Align { Left, Center, Right };

std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty() || name.empty() || name[0] == '/') return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// DIR/NAME, or the file in DIR whose name matches NAME regardless of case.
std::string FindFile(const std::string& dir, const std::string& name) {
    std::string exact = Join(dir, name);
    struct stat st;
    if (stat(exact.c_str(), &st) == 0) return exact;
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = Join(dir, e->d_name);
                break;
            }
        closedir(d);
    }
    return found.empty() ? exact : found;
}

bool ParseInt(const std::string& s, int64_t* out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, *out);
    return ec == std::errc() && p == end && !s.empty();
}

std::vector<std::string> SplitWords(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

class Compiler {
public:
    Compiler(const std::string& path, const DocCompileOptions& options, DocCompileResult* out)
        : path_(path), options_(options), out_(out) {}
    ~Compiler() {
        if (iconv_ != reinterpret_cast<iconv_t>(-1)) iconv_close(iconv_);
    }

    bool Run(const std::string& text, std::string* error) {
        bool ok = RunLines(text);
        if (!ok) *error = error_;
        return ok;
    }

private:
    bool Fail(int line, const std::string& message) {
        if (error_.empty()) error_ = path_ + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool RunLines(const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (std::istringstream in(text); std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        int n = 0;
        for (const std::string& l : lines) {
            n++;
            if (!Line(l, n)) return false;
        }
        if (!started_ && !Start(n ? n : 1)) return false;
        return Finish(n ? n : 1);
    }

    // Header lines: "key: value" for the four keys, before the first text.
    bool HeaderKey(const std::string& line, std::string* key, std::string* value) {
        static const char* const keys[] = {"title", "fonts", "pictures", "codepage"};
        for (const char* k : keys) {
            size_t n = std::strlen(k);
            if (line.compare(0, n, k) == 0 && line.size() > n && line[n] == ':') {
                *key = k;
                *value = Trim(line.substr(n + 1));
                return true;
            }
        }
        return false;
    }

    bool Line(const std::string& raw, int n) {
        std::string trimmed = Trim(raw);
        if (!trimmed.empty() && trimmed[0] == '#') return true;
        std::string key, value;
        if (HeaderKey(raw, &key, &value)) {
            if (started_) return Fail(n, "'" + key + ":' must come before the text");
            if (key == "title") {
                if (haveTitle_) return Fail(n, "a second title");
                haveTitle_ = true;
                titleSource_ = value;
                titleLine_ = n;
            } else if (key == "fonts") {
                fontsDir_ = value;
                fontsLine_ = n;
            } else if (key == "pictures") {
                picturesDir_ = value;
            } else {
                codepage_ = value;
                codepageLine_ = n;
            }
            return true;
        }
        if (trimmed.empty()) return started_ ? EndParagraph(n) : true;
        if (!started_ && !Start(n)) return false;
        if (trimmed[0] == '@') return Directive(trimmed, n);
        return TextLine(raw, n);
    }

    // After the header: fonts, code page, title, first page.
    bool Start(int n) {
        started_ = true;
        if (!haveTitle_) return Fail(1, "missing 'title:' line");
        std::string base = DirName(path_);
        std::string fonts = !options_.fontsDir.empty() ? options_.fontsDir
                            : !fontsDir_.empty()       ? Join(base, fontsDir_)
                                                       : base;
        picturesPath_ = !options_.picturesDir.empty() ? options_.picturesDir
                        : !picturesDir_.empty()       ? Join(base, picturesDir_)
                                                      : base;
        int fontLine = fontsLine_ ? fontsLine_ : n;
        for (int f = 0; f < 5; f++) {
            std::string file = FindFile(fonts, "font" + std::to_string(f + 1) + ".jqs");
            std::string why;
            if (!HostReadHead(file, FONT_CELLS, &widths_[f], &why))
                return Fail(fontLine, "cannot read " + file + ": " + why);
        }
        std::string cp = !options_.codepage.empty() ? options_.codepage : !codepage_.empty() ? codepage_ : "437";
        std::string iconvName = cp.find_first_not_of("0123456789") == std::string::npos ? "CP" + cp : cp;
        iconv_ = iconv_open(iconvName.c_str(), "UTF-8");
        if (iconv_ == reinterpret_cast<iconv_t>(-1))
            return Fail(codepageLine_ ? codepageLine_ : n, "unknown code page '" + cp + "'");
        codepageName_ = cp;

        // The title: drawn with font 1 into a picture 410 pixels wide; any byte but 0 is a character.
        int x = 0;
        for (size_t i = 0; i < titleSource_.size();) {
            uint8_t b;
            if (!Encode(titleSource_, &i, titleLine_, &b)) return false;
            if (b == 0) return Fail(titleLine_, "the title holds a NUL character");
            if (title_.size() == kMaxTitle) return Fail(titleLine_, "the title is longer than 79 bytes");
            int cell = FontCell(b);
            if (cell >= int(widths_[0].size())) return Fail(titleLine_, "a title character is not in font 1");
            if (x + GLYPH_WIDTH > TITLE_WIDTH) return Fail(titleLine_, "the title is wider than its 410 pixels");
            title_.push_back(static_cast<char>(b));
            x += widths_[0][cell];
        }
        return NewPage(n);
    }

    // One UTF-8 character of s at *i, in the code page; *i moves past it.
    bool Encode(const std::string& s, size_t* i, int line, uint8_t* out) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + *i;
        size_t left = s.size() - *i, len = 1;
        uint32_t cp = p[0];
        if (p[0] >= 0x80) {
            len = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
            if (len == 0 || len > left) return Fail(line, "invalid UTF-8");
            cp = p[0] & (0x7F >> len);
            for (size_t k = 1; k < len; k++) {
                if ((p[k] & 0xC0) != 0x80) return Fail(line, "invalid UTF-8");
                cp = cp << 6 | (p[k] & 0x3F);
            }
        }
        *i += len;
        auto cached = encoded_.find(cp);
        if (cached == encoded_.end()) {
            char in[4], outBuf[8];
            std::memcpy(in, p, len);
            char* inPtr = in;
            char* outPtr = outBuf;
            size_t inLeft = len, outLeft = sizeof outBuf;
            iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
            size_t r = iconv(iconv_, &inPtr, &inLeft, &outPtr, &outLeft);
            int value = (r == size_t(-1) || r != 0 || sizeof outBuf - outLeft != 1) ? -1 : static_cast<uint8_t>(outBuf[0]);
            cached = encoded_.emplace(cp, value).first;
        }
        if (cached->second < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", cp);
            return Fail(line, std::string("character ") + hex + " is not in code page " + codepageName_);
        }
        *out = static_cast<uint8_t>(cached->second);
        return true;
    }

    int Width(int font, uint8_t code) const {
        return widths_[font - 1][FontCell(code)];
    }

    bool AddGlyph(uint8_t code, int line) {
        if (code < 32 || code == 255)
            return Fail(line, "character " + std::to_string(code) + " of the code page cannot be written");
        if (FontCell(code) >= int(widths_[font_ - 1].size()))
            return Fail(line, "character " + std::to_string(code) + " is not in font " + std::to_string(font_));
        items_.push_back(Item{false, code, font_, link_, line});
        return true;
    }

    // A breakable space; its width comes from cell 0 of the font's widths, which must hold one.
    bool AddSpace(int line) {
        if (items_.empty() || items_.back().space) return true;
        if (FontCell(' ') >= int(widths_[font_ - 1].size()))
            return Fail(line, "a space in font " + std::to_string(font_) + ", whose width file holds no widths");
        items_.push_back(Item{true, 32, font_, link_, line});
        return true;
    }

    bool TextLine(const std::string& raw, int n) {
        std::string s = raw;
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        size_t backslashes = 0;
        while (backslashes < s.size() && s[s.size() - 1 - backslashes] == '\\') backslashes++;
        bool hardBreak = backslashes % 2 == 1;
        if (hardBreak) s.pop_back();

        if (!AddSpace(n)) return false;   // joins this line to the paragraph's previous one
        for (size_t i = 0; i < s.size();) {
            char c = s[i];
            if (c == ' ' || c == '\t') {
                if (!AddSpace(n)) return false;
                i++;
            } else if (c == '\\') {
                if (i + 1 >= s.size()) return Fail(n, "a backslash at the end of the text");
                char e = s[i + 1];
                i += 2;
                if (e == ' ') {
                    if (!AddGlyph(32, n)) return false;
                } else if (std::strchr("{}[]()\\#@", e)) {
                    if (!AddGlyph(static_cast<uint8_t>(e), n)) return false;
                } else {
                    return Fail(n, std::string("unknown escape \\") + e);
                }
            } else if (c == '{') {
                if (i + 2 >= s.size() || s[i + 1] < '1' || s[i + 1] > '5' || s[i + 2] != '}')
                    return Fail(n, "a font switch is {1} to {5}");
                font_ = s[i + 1] - '0';
                i += 3;
            } else if (c == '[') {
                if (link_ >= 0) return Fail(n, "'[' inside a link");
                link_ = static_cast<int>(targets_.size());
                targets_.push_back(Target{"", 0, n, false});
                i++;
            } else if (c == ']' && link_ >= 0) {
                if (i + 1 >= s.size() || s[i + 1] != '(') return Fail(n, "expected '(' after ']'");
                size_t close = s.find(')', i + 2);
                if (close == std::string::npos) return Fail(n, "unclosed '('");
                if (!ParseTarget(s.substr(i + 2, close - i - 2), n, &targets_[link_])) return false;
                link_ = -1;
                i = close + 1;
            } else {
                uint8_t b;
                if (!Encode(s, &i, n, &b) || !AddGlyph(b, n)) return false;
            }
        }
        if (hardBreak) {
            if (!LayOut(n, true)) return false;
            items_.clear();
        }
        return true;
    }

    bool ParseTarget(const std::string& text, int n, Target* target) {
        std::string name = text;
        int64_t page = -1;
        size_t hash = text.find('#');
        if (hash != std::string::npos) {
            name = text.substr(0, hash);
            if (!ParseInt(text.substr(hash + 1), &page) || page < 1 || page > DOC_MOST_PAGES)
                return Fail(n, "a link's page is 1 to 999: '" + text + "'");
        }
        if (name.empty() || name.size() > kMaxName)
            return Fail(n, "a link's target name has 1 to 12 characters: '" + name + "'");
        for (char c : name)
            if (c <= ' ' || c > '~' || c == '/' || c == '\\')
                return Fail(n, "a link's target is a plain file name: '" + name + "'");
        bool document = hash != std::string::npos ||
                        (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".jqa") == 0);
        target->name = name;
        target->page = document ? (page > 0 ? static_cast<int32_t>(page) : 1) : 0;
        target->closed = true;
        return true;
    }

    bool NewPage(int n) {
        if (static_cast<int>(pages_.size()) == DOC_MOST_PAGES) return Fail(n, "more than 999 pages");
        pages_.emplace_back();
        SetFont(font_);
        return true;
    }

    OutPage& Page() {
        return pages_.back();
    }

    void SetFont(int font) {
        if (Page().emittedFont != font) {
            Page().text.push_back(TEXT_FONT_CODES[font - 1]);
            Page().emittedFont = font;
        }
    }

    bool Room(int n) {
        return Page().lines < DOC_PAGE_LINES || NewPage(n);
    }

    // The paragraph gap, taken when the next line of text is placed; dropped at a page's top.
    void TakeGap() {
        if (gapPending_ && Page().lines > 0 && Page().lines < DOC_PAGE_LINES) Page().lines++;
        gapPending_ = false;
    }

    bool EndParagraph(int n) {
        bool text = false;
        for (const Item& item : items_) text |= !item.space;
        if (text) {
            if (!LayOut(n, false)) return false;
            gapPending_ = true;
        }
        items_.clear();
        if (link_ >= 0) return Fail(targets_[link_].line, "unclosed '['");
        return true;
    }

    int LineStart(int font, int n, bool* ok) {
        int space = Width(font, 32);
        *ok = true;
        if (left_ == TEXT_LEFT) return TEXT_LEFT;
        if (space == 0) {
            *ok = Fail(n, "font " + std::to_string(font) + " has a space of width 0: no margin can be made");
            return TEXT_LEFT;
        }
        return TEXT_LEFT + (left_ - TEXT_LEFT + space - 1) / space * space;
    }

    // Whether `word` placed at pen x keeps every cell inside the page and ends by the margin.
    bool Fits(const Word& word, int x, int* end) const {
        for (const Item& g : word.glyphs) {
            if (x + GLYPH_WIDTH > PAGE_WIDTH) return false;
            x += Width(g.font, g.code);
        }
        *end = x;
        return x <= right_;
    }

    bool LayOut(int n, bool hardBreak) {
        std::vector<Word> words(1);
        for (const Item& item : items_) {
            if (item.space) {
                if (!words.back().glyphs.empty()) {
                    words.emplace_back();
                    words.back().hasSpace = true;
                    words.back().space = item;
                }
            } else {
                words.back().glyphs.push_back(item);
            }
        }
        if (words.back().glyphs.empty()) words.pop_back();
        TakeGap();
        if (words.empty()) {
            if (hardBreak) {
                if (!Room(n)) return false;
                Page().lines++;
            }
            return true;
        }

        std::vector<const Word*> line;
        int start = 0, x = 0;
        for (const Word& word : words) {
            int end;
            if (!line.empty()) {
                int at = x + Width(word.space.font, 32);
                if (x + GLYPH_WIDTH <= PAGE_WIDTH && Fits(word, at, &end)) {
                    line.push_back(&word);
                    x = end;
                    continue;
                }
                if (!PlaceLine(line, start, n)) return false;
                line.clear();
            }
            bool ok;
            start = LineStart(word.glyphs[0].font, word.glyphs[0].line, &ok);
            if (!ok) return false;
            if (!Fits(word, start, &end)) return Fail(word.glyphs[0].line, "a word wider than the line");
            line.push_back(&word);
            x = end;
        }
        return PlaceLine(line, start, n);
    }

    // Every cell of the line inside the page when it starts at pen x.
    bool CellsInside(const std::vector<const Word*>& line, int x) const {
        for (size_t w = 0; w < line.size(); w++) {
            if (w > 0) {
                if (x + GLYPH_WIDTH > PAGE_WIDTH) return false;
                x += Width(line[w]->space.font, 32);
            }
            for (const Item& g : line[w]->glyphs) {
                if (x + GLYPH_WIDTH > PAGE_WIDTH) return false;
                x += Width(g.font, g.code);
            }
        }
        return x <= PAGE_WIDTH;
    }

    bool PlaceLine(const std::vector<const Word*>& line, int start, int n) {
        std::vector<Item> items;
        for (size_t w = 0; w < line.size(); w++) {
            if (w > 0) items.push_back(line[w]->space);
            items.insert(items.end(), line[w]->glyphs.begin(), line[w]->glyphs.end());
        }
        int width = 0;
        for (const Item& item : items) width += Width(item.font, item.code);

        // Alignment and the left margin are made of spaces in the first glyph's font.
        int padFont = items[0].font, space = Width(padFont, 32);
        int pads = space ? (start - TEXT_LEFT) / space : 0;
        if (space && align_ != Align::Left) {
            int room = right_ - start - width;
            int extra = (align_ == Align::Center ? room / 2 : room) / space;
            while (extra > 0 && !CellsInside(line, start + extra * space)) extra--;
            pads += extra;
        }
        if (!Room(n)) return false;
        OutPage& page = Page();
        while (page.penLine < page.lines) {
            page.text.push_back(13);
            page.penLine++;
        }
        const int top = TEXT_TOP + TEXT_LINE_HEIGHT * page.lines;
        if (pads) SetFont(padFont);
        page.text.insert(page.text.end(), pads, 32);
        int x = TEXT_LEFT + pads * space;

        int runLink = -1, runStart = 0;
        auto closeRun = [&](int end) -> bool {
            if (runLink < 0) return true;
            if (static_cast<int>(page.links.size()) == DOC_LINKS)
                return Fail(targets_[runLink].line, "more than 40 links on page " + std::to_string(pages_.size()));
            page.links.push_back(OutLink{runStart - 1, static_cast<int32_t>(LinkRowOfPageRow(top - 1)), end,
                                         static_cast<int32_t>(LinkRowOfPageRow(top + TEXT_LINE_HEIGHT)), runLink});
            return true;
        };
        for (const Item& item : items) {
            if (item.link != runLink) {
                if (!closeRun(x)) return false;
                runLink = item.link;
                runStart = x;
            }
            SetFont(item.font);
            page.text.push_back(item.code);
            out_->chars.push_back(PlacedChar{static_cast<int32_t>(pages_.size()), x, top, item.code, item.font, item.link});
            x += Width(item.font, item.code);
        }
        if (!closeRun(x)) return false;
        if (page.text.size() >= PAGE_TEXT_MOST_BYTES)   // the end code must fit as well
            return Fail(n, "the text of page " + std::to_string(pages_.size()) + " passes " +
                               std::to_string(PAGE_TEXT_MOST_BYTES) + " bytes");
        page.lines++;
        return true;
    }

    // One "@" line: @font changes the font inside a paragraph; every other directive ends it.
    bool Directive(const std::string& line, int n) {
        std::vector<std::string> args = SplitWords(line);
        const std::string& d = args[0];
        if (d == "@font") {
            int64_t f;
            if (args.size() != 2 || !Number(args, n, 1, 1, FONT_COUNT, &f)) return Fail(n, "usage: @font N (1 to 5)");
            font_ = static_cast<int>(f);
            return true;
        }
        if (!EndParagraph(n)) return false;
        if (d == "@page") return PageDirective(args, n);
        if (d == "@line") return LineDirective(args, n);
        if (d == "@align") return AlignDirective(args, n);
        if (d == "@margin") return MarginDirective(args, n);
        if (d == "@picture") return PictureDirective(args, n);
        if (d == "@area") return AreaDirective(args, n);
        return Fail(n, "unknown directive " + d);
    }

    // Argument k of a directive as a number from lo to hi.
    bool Number(const std::vector<std::string>& args, int n, size_t k, int64_t lo, int64_t hi, int64_t* v) {
        if (k >= args.size() || !ParseInt(args[k], v) || *v < lo || *v > hi)
            return Fail(n, args[0] + ": argument " + std::to_string(k) + " must be a number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
        return true;
    }

    bool PageDirective(const std::vector<std::string>& args, int n) {
        if (args.size() != 1) return Fail(n, "usage: @page");
        gapPending_ = false;
        return NewPage(n);
    }

    bool LineDirective(const std::vector<std::string>& args, int n) {
        int64_t count = 1;
        if (args.size() > 2 || (args.size() == 2 && !Number(args, n, 1, 1, DOC_PAGE_LINES * DOC_MOST_PAGES, &count)))
            return Fail(n, "usage: @line [N]");
        gapPending_ = false;
        for (int64_t k = 0; k < count; k++) {
            if (!Room(n)) return false;
            Page().lines++;
        }
        return true;
    }

    bool AlignDirective(const std::vector<std::string>& args, int n) {
        if (args.size() != 2) return Fail(n, "usage: @align left|center|right");
        if (args[1] == "left") align_ = Align::Left;
        else if (args[1] == "center") align_ = Align::Center;
        else if (args[1] == "right") align_ = Align::Right;
        else return Fail(n, "usage: @align left|center|right");
        return true;
    }

    bool MarginDirective(const std::vector<std::string>& args, int n) {
        int64_t l, r;
        if (args.size() != 3 || !Number(args, n, 1, TEXT_LEFT, PAGE_WIDTH - 1, &l) ||
            !Number(args, n, 2, l + 1, PAGE_WIDTH, &r))
            return Fail(n, "usage: @margin LEFT RIGHT (8 <= LEFT < RIGHT <= 640)");
        left_ = static_cast<int>(l);
        right_ = static_cast<int>(r);
        return true;
    }

    bool PictureDirective(const std::vector<std::string>& args, int n) {
        int64_t x, y;
        if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && args[4] != "keyed"))
            return Fail(n, "usage: @picture NAME X Y [keyed]");
        if (!Number(args, n, 2, 0, PAGE_WIDTH - 1, &x) || !Number(args, n, 3, 0, PAGE_HEIGHT - 1, &y)) return false;
        const std::string& name = args[1];
        if (name.size() > kMaxName) return Fail(n, "a picture name has at most 12 characters: '" + name + "'");
        std::string file = FindFile(picturesPath_, name);
        std::vector<uint8_t> head;
        std::string why;
        if (!HostReadHead(file, 4, &head, &why)) return Fail(n, "cannot read the picture " + file + ": " + why);
        if (head.size() < 4) return Fail(n, "the picture " + file + " is shorter than its 4-byte header");
        int w = head[0] | head[1] << 8, h = head[2] | head[3] << 8;
        if (x + w > PAGE_WIDTH || y + h > PAGE_HEIGHT)
            return Fail(n, "the picture " + name + " (" + std::to_string(w) + " x " + std::to_string(h) +
                               ") does not fit the page at " + std::to_string(x) + ", " + std::to_string(y));
        if (Page().pictures.size() == size_t(DOC_PICTURES))
            return Fail(n, "more than " + std::to_string(DOC_PICTURES) + " pictures on page " + std::to_string(pages_.size()));
        Page().pictures.push_back(PictureRecord{name, static_cast<int32_t>(x),
                                                static_cast<int32_t>(PictureRowOfPageRow(y)), args.size() == 5 ? 1 : 0});
        return true;
    }

    bool AreaDirective(const std::vector<std::string>& args, int n) {
        int64_t x, y, w, h;
        if (args.size() != 6) return Fail(n, "usage: @area X Y W H TARGET");
        if (!Number(args, n, 1, 0, PAGE_WIDTH - 1, &x) || !Number(args, n, 2, 0, PAGE_HEIGHT - 1, &y) ||
            !Number(args, n, 3, 1, PAGE_WIDTH - x, &w) || !Number(args, n, 4, 1, PAGE_HEIGHT - y, &h))
            return false;
        Target target;
        target.line = n;
        if (!ParseTarget(args[5], n, &target)) return false;
        if (static_cast<int>(Page().links.size()) == DOC_LINKS)
            return Fail(n, "more than 40 links on page " + std::to_string(pages_.size()));
        targets_.push_back(target);
        Page().links.push_back(OutLink{static_cast<int32_t>(x - 1), static_cast<int32_t>(LinkRowOfPageRow(y - 1)),
                                       static_cast<int32_t>(x + w), static_cast<int32_t>(LinkRowOfPageRow(y + h)),
                                       static_cast<int>(targets_.size() - 1)});
        return true;
    }

    bool Finish(int n) {
        if (!EndParagraph(n)) return false;
        for (const Target& t : targets_)
            if (!t.closed) return Fail(t.line, "unclosed '['");

        std::vector<DocumentPage> pages;
        for (const OutPage& page : pages_) {
            DocumentPage& out = pages.emplace_back();
            out.number = static_cast<int32_t>(pages.size());
            out.text = page.text;
            out.text.push_back(TEXT_END);
            out.pictures = page.pictures;
            for (const OutLink& l : page.links)
                out.links.push_back(LinkRecord{l.x1, l.y1, l.x2, l.y2, targets_[l.target].page, targets_[l.target].name});
        }
        const int32_t count = static_cast<int32_t>(pages_.size());
        out_->document = WriteDocument(title_, count, pages);
        out_->pages = count;
        return true;
    }

    std::string path_;
    DocCompileOptions options_;
    DocCompileResult* out_;
    std::string error_;

    bool started_ = false, haveTitle_ = false, gapPending_ = false;
    std::string titleSource_, title_, fontsDir_, picturesDir_, codepage_, codepageName_, picturesPath_;
    int titleLine_ = 1, fontsLine_ = 0, codepageLine_ = 0;
    std::vector<uint8_t> widths_[5];
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
    std::map<uint32_t, int> encoded_;

    int font_ = 1, link_ = -1, left_ = TEXT_LEFT, right_ = 632;
    Align align_ = Align::Left;
    std::vector<Item> items_;
    std::vector<Target> targets_;
    std::vector<OutPage> pages_;
};

}  // namespace

bool CompileDocumentText(const std::string& path, const std::string& text, const DocCompileOptions& options,
                         DocCompileResult* out, std::string* error) {
    *out = DocCompileResult();
    Compiler compiler(path, options, out);
    return compiler.Run(text, error);
}

bool CompileDocumentFile(const std::string& path, const DocCompileOptions& options, DocCompileResult* out,
                         std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(path, kSourceInput, &bytes, &why)) {
        *error = path + ": cannot read the source: " + why;
        return false;
    }
    return CompileDocumentText(path, std::string(bytes.begin(), bytes.end()), options, out, error);
}
