// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/issue_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/screen.h"
#include "format/byte_view.h"
#include "format/document.h"
#include "format/font_cells.h"
#include "format/page_text.h"
#include "format/picture.h"
#include "tools/check/kit_module.h"
#include "tools/codepage/code_page.h"
#include "tools/export/web_settings.h"
#include "tools/spelling/spelling.h"

namespace {

constexpr int kScreenWidth = SCREEN_WIDTH, kScreenHeight = SCREEN_HEIGHT;

std::string Str(int64_t v) {
    return std::to_string(v);
}

// A character for messages: 'c' (code N) for printable ASCII, code N otherwise.
std::string Character(uint8_t c) {
    // The test starts at 33, so a space is told as "code 32" and not as a blank between quotes,
    // while 'A' gives "'A' (code 65)".
    char out[40];
    if (c >= 33 && c < 127)
        std::snprintf(out, sizeof out, "'%c' (code %d)", c, c);
    else
        std::snprintf(out, sizeof out, "code %d", c);
    return out;
}

// What came of fetching one name, failures included. It lives in entries_, and views, FontInfo and
// Document point into it, so the bytes must not change once they are fetched.
struct Entry {
    IssueSource::Result result = IssueSource::MISSING;
    std::string why;
    std::vector<uint8_t> bytes;
    ByteView View() const { return ByteView(bytes.data(), bytes.size()); }
    bool Found() const { return result == IssueSource::FOUND; }
};

// One font as the text checks need it. It counts as present when both its glyph file and its width
// file were fetched, and widths points into the cached entry instead of owning a copy.
struct FontInfo {
    bool present = false;
    size_t cells = 0;                // whole 260-byte cells in the .jqf
    size_t widthCount = 0;           // bytes of the .jqs
    const uint8_t* widths = nullptr;

    // The cast to size_t matters: a negative cell number would turn into a huge one and fail the
    // comparison, so one test covers both ends.
    bool HasCell(uint8_t c) const { return present && size_t(FontCell(c)) < cells; }
    bool HasWidth(uint8_t c) const { return present && size_t(FontCell(c)) < widthCount; }
    // A character without a width moves the pen by 0. The walk can then go on past it, and the
    // lack is told separately by NotInFont.
    int Advance(uint8_t c) const { return HasWidth(c) ? widths[FontCell(c)] : 0; }
};

struct Record : PageRecords {   // a page record as read, and what the linter learns from it
    int32_t firstPage = 0;           // the first page that uses it; its problems are told there
    int lastFont = 0;                // the last font the text selects; 0 when it selects none
    bool drawsInherited = false;     // draws a character before it selects a font
};

struct Page {
    int32_t number = 0;
    int32_t record = -1;
    const Record* parsed = nullptr;   // shared by every page of the same record
};

// Parse fills this in and the checks then just read it. Page::parsed points into records, whose
// map nodes stay put as it grows. A copied Document would still point into the original, so it is
// held by unique_ptr and passed by reference.
struct Document {
    std::string name;    // as first asked for
    const Entry* entry = nullptr;
    bool header = false;
    int32_t count = 0;
    std::string title;
    bool titleTerminated = true;
    std::vector<PageTableEntry> table;                 // the entries inside the document
    std::vector<Page> pages;                           // pages 1 .. count the table holds, in order
    std::map<int32_t, size_t> pageAt;                  // page number -> index into pages
    std::map<int32_t, Record> records;                 // each record once, by offset
};

// What a page's text does, walked as the reader replays it.
struct TextWalk {
    bool inside = false;   // the offset lies inside the document
    bool ended = false;    // an end code was reached
    bool cut = false;      // PAGE_TEXT_MOST_BYTES came first
    int lastFont = 0;
    bool drawsInherited = false;
};

// Calls draw(c, font, x, y, line, inherited) for every character, with the pen as the reader
// moves it, as far as PAGE_TEXT_MOST_BYTES.
template <class Draw>
TextWalk WalkText(const ByteView& doc, int32_t offset, int startFont, const FontInfo* fonts, Draw draw) {
    // Callers pass fonts_, an array indexed from 0, while font numbers start at 1, hence
    // fonts[font - 1] below. startFont must be at least 1.
    TextWalk walk;
    int font = startFont;
    bool inherited = true;
    // The callback sees one code at a time and moves the pen itself, after draw has been given the
    // position before the move. The start font counts until the first font code; from there on
    // inherited is false, and lastFont follows the latest font code.
    TextWalkEnd end = WalkPageText(doc, offset, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, TextPen& pen) {
        if (code.kind == TEXT_FONT) {
            font = code.font;
            inherited = false;
            walk.lastFont = code.font;
        }
        if (code.kind != TEXT_CHARACTER) return;
        if (inherited) walk.drawsInherited = true;
        draw(code.byte, font, pen.x, pen.y, pen.line, inherited);
        pen.x += fonts[font - 1].Advance(code.byte);
    });
    walk.inside = end != TEXT_OUTSIDE;
    walk.ended = end == TEXT_ENDED;
    walk.cut = end == TEXT_CUT;
    return walk;
}

// Runs the checks over one source and builds one report. Names are fetched through Get, which
// caches them in entries_; that cache doubles as the record of what the issue uses. Discover
// follows the links from kRoots and parses the documents, and the later checks read those parsed
// forms. Problems pass through Say, which drops repeats and applies the listing limit. The state
// is never reset, so a Checker serves for one Run.
class Checker {
public:
    Checker(const IssueSource& source, const CheckOptions& options) : source_(source) {
        // Stored under Key, so that a caller's spelling of a document name meets the spelling a
        // link uses.
        for (const auto& [name, lines] : options.sources) sources_[Key(name)] = lines;
    }

    // The order carries meaning. The code page and fonts are loaded before text is judged, and
    // Discover must finish before CheckDocument, which asks for link targets and for the fonts
    // other pages leave behind. CheckCodePages needs firstHighByte_ from the text checks.
    // CheckUnused and SuggestForMissing come last, because a name not yet asked for would look
    // unused to them.
    CheckReport Run() {
        for (const std::string& line : source_.DirectoryProblems()) Warning("archive", line);
        LoadCodePage();
        LoadFonts();
        Discover();
        CheckFonts();
        CheckReaderPictures();
        CheckModule(FIRST_MODULE, "the reader plays it at start and on F1");
        CheckModule(SECOND_MODULE, "the reader plays it on F2");
        CheckClosingText();
        // Discover passes over a start document it cannot find without a word, so its absence is
        // told here, and Use tells of one that cannot be fetched.
        for (const Root& root : kRoots)
            if (Use(root.name).result == IssueSource::MISSING)
                Missing(std::string(root.name) + ": missing; " + root.why, root.name);
        for (const std::unique_ptr<Document>& doc : order_) CheckDocument(*doc);
        CheckCodePages();
        CheckWebSettings();
        CheckUnused();
        SuggestForMissing();
        // Counts the documents that were found and parsed, not the names that links gave.
        report_.documents = static_cast<int>(order_.size());
        return report_;
    }

private:
    struct Root {
        const char* name;
        const char* why;
    };
    // These names seed the queue in Discover, in this order, so they also fix the order in which
    // documents are checked and reported.
    static constexpr Root kRoots[] = {
        {MAIN_MENU, "the reader opens it at start and from the Menu button"},
        {HELP_DOCUMENT, "the Help button opens it"},
        {MUSIC_DOCUMENT, "the Music button opens it"},
        {CORNER_DOCUMENT, "the top-left corner of the panel opens it"},
    };

    // One line of the report; `source` is where the source wrote the record ("FILE:LINE"), or "".
    // Past CHECK_MOST_PROBLEMS a problem is counted, not listed.
    void Say(bool error, const std::string& line, const std::string& source, const char* kind = "") {
        // The same line from the same source position is taken once, and a repeat adds to no
        // counter. This lets checks such as Use be called again for a name without care. The kind
        // is not part of the comparison.
        if (!emitted_.insert(source + line).second) return;
        if (report_.problems.size() < CHECK_MOST_PROBLEMS)
            report_.problems.push_back(CheckProblem{error, source, line, kind});
        else
            report_.unlisted++;
        (error ? report_.errors : report_.warnings)++;
    }
    void Error(const std::string& line, const std::string& source = "") {
        Say(true, line, source);
    }
    void Warning(const char* kind, const std::string& line, const std::string& source = "") {
        Say(false, line, source, kind);
    }
    // An error about a name the issue lacks. Once every entry has been looked at, the entry it
    // most likely misspells is named with it: one that nothing uses, or for a name a document
    // gave (not one the reader asks for by itself), failing that any of the same kind.
    void Missing(const std::string& line, const std::string& name, bool linked = false, const std::string& source = "") {
        // The length before and after tells whether Say listed the line. A repeat, or a line past
        // the limit, has no slot in problems, and so nothing a suggestion could be added to later.
        const size_t listed = report_.problems.size();
        Error(line, source);
        if (report_.problems.size() > listed) missing_.push_back(MissingName{listed, name, linked});
    }
    // Adds its hint to lines already in the report. The indexes kept by Missing still hold, as
    // problems are only ever appended.
    void SuggestForMissing() {
        // Names are compared without their extension, which they share.
        auto dot = [](const std::string& name) { return std::min(name.rfind('.'), name.size()); };
        // Holds keys, so a name that the reader wants and a document links to as well is treated
        // as the reader's own, in whatever case the link writes it.
        std::set<std::string> own;   // the reader's own names that are missing: no others stand for them
        for (const MissingName& missing : missing_)
            if (!missing.linked) own.insert(Key(missing.name));
        for (const MissingName& missing : missing_) {
            // The length of the stem. For "covr.btm" it is 4, so "covr" is compared with other
            // stems and ".btm" must match; a name without a dot is all stem.
            const size_t at = dot(missing.name);
            std::vector<std::string> names[2], stems[2];   // unused, used
            for (const std::string& name : source_.Names()) {
                // Passes over entries whose extension differs, case aside, and names that could
                // not be printed as they are in the hint.
                if (PrintableName(name) != name || Key(name.substr(dot(name))) != Key(missing.name.substr(at))) continue;
                // A key in entries_ means that some check asked for the name. An entry nobody
                // asked for is the likelier target of a misspelling, so the two groups are kept
                // apart.
                const int used = entries_.count(Key(name)) ? 1 : 0;
                names[used].push_back(name);
                stems[used].push_back(name.substr(0, dot(name)));
            }
            // Tries the unused names first and the used ones only if none was near. For one of the
            // reader's own names the loop runs once, over the unused group.
            for (int used = 0; used < (own.count(Key(missing.name)) ? 1 : 2); used++) {
                // The index is negative when nothing is near enough. Otherwise it fits names as
                // well, since both lists are filled in step.
                int k = NearestIndex(missing.name.substr(0, at), stems[used]);
                if (k < 0) continue;
                report_.problems[missing.problem].text += " (did you mean '" + names[used][size_t(k)] + "'?)";
                break;
            }
        }
    }

    // The form under which names are compared and cached: the first 12 characters, with A to Z in
    // lower case. "ReadMeFirst1.txt" becomes "readmefirst1", so names that differ only after the
    // twelfth character share one entry. Bytes outside A to Z stay as they are.
    static std::string Key(const std::string& name) {
        std::string key;
        for (size_t k = 0; k < name.size() && k < 12; k++) {
            char c = name[k];
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return key;
    }

    // The entry for a name, fetched once.
    const Entry& Get(const std::string& name) {
        // A failed fetch is cached too, so a name goes to the source once. The reference returned
        // stays good while more names are added, because map nodes do not move. Asking also marks
        // the name as used for CheckUnused, so call this only for names the issue really uses.
        auto [it, fresh] = entries_.try_emplace(Key(name));
        if (fresh) it->second.result = source_.Fetch(name, &it->second.bytes, &it->second.why);
        return it->second;
    }

    // As Get, and says once why an entry that is there cannot be fetched.
    const Entry& Use(const std::string& name) {
        // A missing entry is left to the caller, who knows why the name was wanted and can say so.
        // A second call for a name repeats its line, which Say drops.
        const Entry& entry = Get(name);
        if (entry.result == IssueSource::BROKEN)
            Error(PrintableName(name) + ": cannot be fetched: " + entry.why + "; the reader ends with status 1" +
                    (source_.IsArchive() ? " unless data\\ holds it" : ""));
        return entry;
    }

    // ---- fonts ----

    void LoadFonts() {
        // Stays silent and leaves the reports to CheckFonts. A font with one of its two files
        // absent keeps its defaults: not present, and advance 0.
        for (int f = 0; f < FONT_COUNT; f++) {
            const Entry& glyphs = Get(FONT_GLYPH_NAMES[f]);
            const Entry& widths = Get(FONT_WIDTH_NAMES[f]);
            FontInfo& font = fonts_[f];
            font.present = glyphs.Found() && widths.Found();
            if (!font.present) continue;
            font.cells = FontCellCount(glyphs.bytes.size());
            font.widthCount = widths.bytes.size();
            font.widths = widths.bytes.data();
        }
    }

    // Font 1 to 5's file names.
    static std::string GlyphName(int font) {
        return FONT_GLYPH_NAMES[font - 1];
    }
    static std::string WidthName(int font) {
        return FONT_WIDTH_NAMES[font - 1];
    }

    void CheckFonts() {
        for (int f = 1; f <= FONT_COUNT; f++) {
            for (const std::string& name : {GlyphName(f), WidthName(f)}) {
                const Entry& entry = Use(name);
                if (entry.result == IssueSource::MISSING)
                    Missing(name + ": missing; the reader loads all five fonts at start", name);
            }
            // Works on each file by itself, even when the other file of the font is missing. With
            // 26 cells, 6760 bytes, a file of 6770 bytes leaves 10 over.
            const Entry& glyphs = Get(GlyphName(f));
            if (glyphs.Found() && glyphs.bytes.size() % GLYPH_BYTES != 0)
                Warning("font-cells", GlyphName(f) + ": " + Str(glyphs.bytes.size()) +
                        " bytes is not a whole number of 260-byte cells; the last " +
                        Str(glyphs.bytes.size() % GLYPH_BYTES) + " bytes are never drawn");
        }
        // Every page counter draws the digits and the slash in font 1: cells 15 to 25.
        const FontInfo& one = fonts_[0];
        // Cell 25 is the twenty-sixth, counting from 0, so 26 cells are the least that will do. An
        // absent font was told above and is passed over here.
        if (one.present && one.cells < 26)
            Error(GlyphName(1) + ": holds " + Str(one.cells) +
                    " cells, too few for the page counter's \"/0123456789\" (cells 15 to 25)");
        if (one.present && one.widthCount < 26)
            Error(WidthName(1) + ": holds " + Str(one.widthCount) +
                    " widths, too few for the page counter's \"/0123456789\" (cells 15 to 25)");
    }

    // The problem of character c in a font, or empty when the font holds it.
    std::string NotInFont(uint8_t c, int font) const {
        // The cell is looked for before the width, so a character lacking both gives one problem.
        // An empty result also stands for a font that is not present, so it does not prove that
        // the character can be drawn.
        const FontInfo& info = fonts_[font - 1];
        if (!info.present) return "";   // the missing font is reported once
        std::string which = Character(c) + ", cell " + Str(FontCell(c)) + ",";
        if (!info.HasCell(c))
            return "character " + which + " is not in font " + Str(font) + ": " + GlyphName(font) + " holds " +
                   Str(info.cells) + " cells";
        if (!info.HasWidth(c))
            return "character " + which + " is not in font " + Str(font) + ": " + WidthName(font) + " holds " +
                   Str(info.widthCount) + " widths";
        return "";
    }

    // ---- pictures and modules, each judged once by name ----

    // A well-formed ".btm": 4 + 2 x width x height bytes. False (and said once) otherwise.
    bool Picture(const std::string& name, const Entry& entry, int* width, int* height) {
        // Reads the header and compares the size. A header of 2 x 3 asks for 4 + 2 x 2 x 3 = 16
        // bytes.
        ByteView view = entry.View();
        PictureHeader header;
        if (!ReadPictureHeader(view, &header)) {
            Error(PrintableName(name) + ": " + Str(view.Size()) + " bytes, shorter than a picture's 4-byte header");
            return false;
        }
        // The size is handed out before the length is judged. CheckPictures counts on this: a
        // picture with a readable header still has its place on the page checked when its pixels
        // do not fit.
        const uint16_t w = header.width, h = header.height;
        *width = w;
        *height = h;
        uint64_t wanted = PictureBytes(w, h);
        if (!PictureWhole(view, header)) {
            Error(PrintableName(name) + ": " + Str(view.Size()) + " bytes, but its header (" + Str(w) + " x " +
                    Str(h) + ") needs " + Str(static_cast<int64_t>(wanted)));
            return false;
        }
        return true;
    }

    // Whether a well-formed picture has a pixel of value 0, which a keyed drawing leaves out;
    // each picture is looked at once.
    bool HasKey(const std::string& name, const Entry& entry) {
        // Pixels are two bytes each and start after the 4-byte header. A pixel is the key when
        // both bytes are 0. For a picture seen before, fresh is false and the loop does not start,
        // so the stored answer is returned. Testing k + 1 keeps the read inside the bytes.
        auto [known, fresh] = hasKey_.try_emplace(Key(name), false);
        for (size_t k = 4; fresh && k + 1 < entry.bytes.size() && !known->second; k += 2)
            known->second = entry.bytes[k] == 0 && entry.bytes[k + 1] == 0;
        return known->second;
    }

    // For the modules the reader asks for by itself. Modules named by links are handled in
    // CheckLink, and both ways meet in CheckXm.
    void CheckModule(const std::string& name, const std::string& why) {
        const Entry& entry = Use(name);
        if (entry.result == IssueSource::MISSING) {
            Missing(PrintableName(name) + ": missing; " + why, name);
            return;
        }
        if (entry.Found()) CheckXm(name, entry);
    }

    // The key goes in before the module is tried, so a tune that many links share is put to the
    // sound kit once, and a refusal is told under the first name that asked.
    void CheckXm(const std::string& name, const Entry& entry) {
        if (!checkedModules_.insert(Key(name)).second) return;
        std::string why = KitRefusal(entry.bytes.data(), entry.bytes.size());
        if (!why.empty()) Error(PrintableName(name) + ": " + why);
    }

    // ---- the reader's own pictures ----

    // A picture shown at a fixed place: it must lie on the screen, and show something when mustShow.
    // The size of one of the reader's own pictures; false when it is missing (said here) or
    // cannot be read (said where it is read).
    bool OwnPicture(const char* name, const char* why, int* w, int* h) {
        const Entry& entry = Use(name);
        if (entry.result == IssueSource::MISSING) {
            Missing(std::string(name) + ": missing; " + why, name);
            return false;
        }
        return entry.Found() && Picture(name, entry, w, h);
    }

    void Placed(const char* name, ScreenPlace at, bool mustShow, const char* why) {
        const int x = at.x, y = at.y;
        int w = 0, h = 0;
        if (!OwnPicture(name, why, &w, &h)) return;
        // A picture of no size is told once, and its place is then not checked.
        if (mustShow && (w == 0 || h == 0)) {
            Error(std::string(name) + ": " + Str(w) + " x " + Str(h) + " shows nothing; " + why);
            return;
        }
        std::string off;
        // The far edge is exclusive, so an edge equal to the screen's size still fits. A picture
        // 100 wide at x 560 ends at 660, past 640. Both directions are gathered so that one line
        // tells them together.
        if (x + w > kScreenWidth) off += "; x + width = " + Str(x + w) + " > " + Str(kScreenWidth);
        if (y + h > kScreenHeight) off += "; y + height = " + Str(y + h) + " > " + Str(kScreenHeight);
        if (!off.empty())
            Error(std::string(name) + ": " + Str(w) + " x " + Str(h) + " at (" + Str(x) + ", " + Str(y) +
                    ") reaches past the 640 x 480 screen" + off);
    }

    // A picture the reader centres, or a cursor: at most the screen's size.
    void Sized(const char* name, bool exact, bool mustShow, const char* why) {
        int w = 0, h = 0;
        if (!OwnPicture(name, why, &w, &h)) return;
        std::string size = Str(w) + " x " + Str(h);
        // At most one of these is told for a picture. The exact test comes first, so a panel of
        // 700 x 480 is told as not filling the screen, not as too large.
        if (exact && (w != kScreenWidth || h != kScreenHeight))
            Error(std::string(name) + ": " + size + "; the panel must fill the 640 x 480 screen");
        else if (w > kScreenWidth || h > kScreenHeight)
            Error(std::string(name) + ": " + size + " is larger than the 640 x 480 screen");
        else if (mustShow && (w == 0 || h == 0))
            Error(std::string(name) + ": " + size + " shows nothing; " + why);
    }

    void CheckReaderPictures() {
        const char* intro = "the intro shows it";
        // The intro's pictures pass false for mustShow, so one of size 0 is accepted, while the
        // panel, pointers and button pictures must show something.
        Sized(INTRO_TITLE_PICTURE, false, false, intro);
        Placed(INTRO_TITLE_OVERLAY_PICTURE, INTRO_TITLE_OVERLAY_PLACE, false, intro);
        Sized(INTRO_COVER_PICTURE, false, false, intro);
        Placed(INTRO_COVER_JQ_PICTURE, INTRO_COVER_JQ_PLACE, false, intro);
        Placed(INTRO_COVER_6_PICTURE, INTRO_COVER_6_PLACE, false, intro);
        Sized(PANEL_PICTURE, true, true, "the reader shows it as the panel");
        Sized(LINK_POINTER_PICTURE, false, true, "the reader uses it as the pointer over links and buttons");
        Sized(PREVIOUS_POINTER_PICTURE, false, true, "the reader uses it as the pointer of the left half");
        Sized(NEXT_POINTER_PICTURE, false, true, "the reader uses it as the pointer of the right half");
        Placed(HELP_PICTURE, HELP_PLACE, true, "the Help button shows it");
        Placed(MUSIC_PICTURE, MUSIC_PLACE, true, "the Music button shows it");
        Placed(MENU_PICTURE, MENU_PLACE, true, "the Menu button shows it");
        Placed(BACK_PICTURE, BACK_PLACE, true, "the Back button shows it");
        Placed(EXIT_PICTURE, EXIT_PLACE, true, "the Exit button shows it");
    }

    void CheckClosingText() {
        const std::string name = CLOSING_TEXT;
        const Entry& entry = Use(name);
        if (entry.result == IssueSource::MISSING) {
            Missing(name + ": missing; the reader prints it at the end", name);
            return;
        }
        if (!entry.Found()) return;
        const std::vector<uint8_t>& bytes = entry.bytes;
        // Finds the first zero byte, where the text ends. For "bye", a zero and three more bytes,
        // zero is 3 of 7, and 7 - 3 - 1 = 3 bytes lie behind it.
        size_t zero = 0;
        while (zero < bytes.size() && bytes[zero] != 0) zero++;
        if (zero == bytes.size())
            Warning("closing-text", name + ": does not end with a zero byte (" + Str(bytes.size()) + " bytes, none of them 0)");
        else if (zero + 1 < bytes.size())
            Warning("closing-text", name + ": " + Str(bytes.size() - zero - 1) + " bytes after the zero byte at offset " + Str(zero) +
                    " are never printed");
        // With no zero byte in the entry, zero equals its size, so the whole text is looked at.
        // Bytes behind the zero are left out, as they are not shown.
        CheckClosingCodePage(bytes.data(), zero);
    }

    // The text screen shows a code page of one byte per character, the issue's or 437: a text
    // written in UTF-8 (valid UTF-8 with characters of two bytes or more) prints as others.
    void CheckClosingCodePage(const uint8_t* text, size_t length) {
        // Returns without a word at the first byte that breaks the UTF-8 pattern, since such a
        // text is most likely in a one-byte code page already. Plain ASCII passes the pattern but
        // has no wide character, and so gives no error either.
        size_t wide = 0, first = 0;
        for (size_t i = 0; i < length;) {
            uint8_t b = text[i];
            // The lead byte gives the length of the character: 0xC3 masked with 0xE0 is 0xC0, so
            // two bytes. A lone continuation byte such as 0xA9 fits no case and gives 0, which
            // ends the check.
            size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
            if (n == 0 || i + n > length) return;
            for (size_t k = 1; k < n; k++)
                if ((text[i + k] & 0xC0) != 0x80) return;
            // The counter is tested before it is raised, so first keeps the offset of the first
            // wide character only.
            if (n > 1 && wide++ == 0) first = i;
            i += n;
        }
        if (wide == 0) return;
        // The loop has accepted this character already, so its lead byte is one of the three wide
        // forms and the bytes quoted lie inside the text.
        size_t n = (text[first] & 0xE0) == 0xC0 ? 2 : (text[first] & 0xF0) == 0xE0 ? 3 : 4;
        const std::string screen = TextScreenCodePage(codePage_.Name());
        Error(std::string(CLOSING_TEXT) + ": written in UTF-8 (" + Str(wide) + " character" + (wide == 1 ? "" : "s") +
              " of two or more bytes, the first '" + std::string(reinterpret_cast<const char*>(text) + first, n) +
              "' at offset " + Str(first) + "), but the text screen shows code page " + screen +
              ", where each byte is a character of its own: write it in code page " + screen);
    }

    // ---- documents ----

    // Reads a document's header, page table and page records; reports nothing.
    std::unique_ptr<Document> Parse(const std::string& name, const Entry& entry) {
        // Keeps a pointer to the entry and no copy of its bytes. The entry is a node of entries_,
        // which lives as long as the Checker.
        auto doc = std::make_unique<Document>();
        doc->name = name;
        doc->entry = &entry;
        ByteView view = entry.View();
        // With too few bytes for the header, header stays false and there are no pages.
        // CheckDocument tells of it, and CheckLink then asks nothing of the pages.
        if (!view.Has(0, DOC_PAGE_TABLE_AT)) return doc;
        doc->header = true;
        view.I32(DOC_PAGE_COUNT_AT, &doc->count);
        char title[DOC_TITLE_BYTES];
        doc->title.assign(title, ReadTextField(view, DOC_TITLE_AT, DOC_TITLE_BYTES, title, &doc->titleTerminated));
        doc->table = ReadPageTable(view, doc->count);
        // The reader takes the first entry of a number.
        std::map<int32_t, int32_t> records;
        // try_emplace leaves a number that is already there alone, which is what keeps the first
        // entry.
        for (const PageTableEntry& entry : doc->table) records.try_emplace(entry.number, entry.record);
        // The count comes from the document and may be anything. The upper limit bounds the loop,
        // and with 0 or a negative count it does not run.
        int32_t last = doc->count < DOC_MOST_PAGES ? doc->count : DOC_MOST_PAGES;
        for (int32_t p = 1; p <= last; p++) {
            auto hit = records.find(p);
            if (hit == records.end()) continue;
            Page page;
            page.number = p;
            page.record = hit->second;
            // Pages that give the same offset share one record, parsed for the first of them.
            // Since p rises, firstPage becomes the lowest page number that uses it. The pointer
            // taken below stays valid as the map grows.
            auto [record, fresh] = doc->records.try_emplace(page.record);
            if (fresh) ParseRecord(view, page, &record->second);
            page.parsed = &record->second;
            doc->pageAt[p] = doc->pages.size();
            doc->pages.push_back(page);
        }
        return doc;
    }

    void ParseRecord(const ByteView& view, const Page& page, Record* record) {
        record->firstPage = page.number;
        ReadPageRecords(view, page.record, record);
        if (!record->recordInside) return;
        // Nothing is drawn here; the walk is made for its result. Start font 1 is as good as
        // another, because neither the last font chosen nor whether text comes before the first
        // choice depends on it.
        TextWalk walk = WalkText(view, record->text, 1, fonts_, [](uint8_t, int, int64_t, int64_t, int, bool) {});
        record->lastFont = walk.lastFont;
        record->drawsInherited = walk.drawsInherited;
    }

    // The documents the reader can reach, in the order they are first reached.
    void Discover() {
        // A breadth-first walk: links add names at the end while the loop moves on from the front.
        // It ends despite documents that link to each other, because a key in documents_ is not
        // taken a second time.
        std::vector<std::string> queue;
        for (const Root& root : kRoots) queue.push_back(root.name);
        for (size_t q = 0; q < queue.size(); q++) {
            // This refers into the queue, and adding links below may move the queue's contents.
            // Use name only before that loop.
            const std::string& name = queue[q];
            if (!documents_.insert(Key(name)).second) continue;
            const Entry& entry = Get(name);
            // Get, not Use, so nothing is told here. A missing or broken target is reported at the
            // link or start document that names it.
            if (!entry.Found()) continue;
            order_.push_back(Parse(name, entry));
            reached_[Key(name)] = order_.back().get();
            const Document& doc = *order_.back();
            for (const Page& page : doc.pages) {
                const Record& record = *page.parsed;
                // A shared record has the same links and last font on each of its pages, so going
                // through it once is enough.
                if (record.firstPage != page.number) continue;
                // The first page that ends in a font stays its origin, and Carried names that page
                // in messages. A record that selects no font has 0 here and adds nothing.
                if (record.lastFont && !fontOrigin_.count(record.lastFont))
                    fontOrigin_[record.lastFont] = PrintableName(doc.name) + " page " + Str(page.number);
                for (const LinkRecord& link : record.links)
                    if (link.page != 0) queue.push_back(link.name.name);
            }
        }
    }

    // Gives null for a document that was not found or could not be fetched, so test the result
    // before use.
    const Document* Reached(const std::string& name) const {
        auto it = reached_.find(Key(name));
        return it == reached_.end() ? nullptr : it->second;
    }

    // Checks the document as a whole first, then its pages in order. It needs Discover to be done,
    // since links are held against the other parsed documents.
    void CheckDocument(const Document& doc) {
        const std::string at = PrintableName(doc.name);
        const std::vector<uint8_t>& bytes = doc.entry->bytes;
        if (!doc.header) {
            Error(at + ": " + Str(bytes.size()) + " bytes, shorter than a document's 88-byte header");
            return;
        }
        if (doc.count < 1 || doc.count > DOC_MOST_PAGES)
            Error(at + ": page count " + Str(doc.count) + " is outside 1 to 999");
        CheckTitle(doc);
        CheckCounter(doc);
        CheckTable(doc);

        ByteView view(bytes.data(), bytes.size());
        std::set<int32_t> texts;   // each text is checked once, whatever pages share it
        for (const Page& page : doc.pages) {
            // Counted before shared records are passed over, so the total is of pages, not of
            // records.
            report_.pages++;
            const Record& record = *page.parsed;
            if (record.firstPage != page.number) continue;   // told at its first page
            std::string where = at + " page " + Str(page.number);
            if (!record.recordInside) {
                Error(where + ": page record at offset " + Str(page.record) + " lies outside the document (" +
                        Str(bytes.size()) + " bytes)");
                continue;
            }
            // Two records may point at one text. It is then checked for the first, while pictures
            // and links belong to the record and are checked for both.
            if (texts.insert(record.text).second) CheckText(view, where, record);
            CheckPictures(doc, where, record);
            CheckLinks(doc, where, record);
        }
    }

    void CheckTitle(const Document& doc) {
        const std::string at = PrintableName(doc.name);
        if (!doc.titleTerminated)
            Warning("name-cut", at + ": the title has no NUL in its 80 bytes; the reader cuts it to 79 characters");
        // Walks the title as one line of font 1 from column 0. A character the font lacks is told
        // once however often it occurs, and the width is told for the first character that does
        // not fit.
        int64_t x = 0;
        bool wide = false;
        std::set<uint8_t> told;
        for (unsigned char c : doc.title) {
            std::string missing = NotInFont(c, 1);
            if (!missing.empty() && told.insert(c).second) Error(at + ": title " + missing);
            // The whole cell has to fit, not just the advance: at column 400 a character fits only
            // if 400 + GLYPH_WIDTH is at most 410.
            if (!wide && x + GLYPH_WIDTH > TITLE_WIDTH) {
                wide = true;
                Error(at + ": title \"" + PrintableName(doc.title) +
                        "\" is too wide for the 410-pixel title picture in font 1: " + Character(c) + " at column " +
                        Str(x) + " ends at " + Str(x + GLYPH_WIDTH));
            }
            x += fonts_[0].Advance(c);
        }
    }

    // Builds the text of each page, such as "7/120", because digits may differ in width and the
    // longest number need not be the widest. It stops at the first page that does not fit, so a
    // document gets one such line at most.
    void CheckCounter(const Document& doc) {
        int32_t last = doc.count < DOC_MOST_PAGES ? doc.count : DOC_MOST_PAGES;
        for (int32_t p = 1; p <= last; p++) {
            std::string text = Str(p) + "/" + Str(doc.count);
            int64_t x = 0;
            for (unsigned char c : text) {
                if (x + GLYPH_WIDTH > COUNTER_WIDTH) {
                    Error(PrintableName(doc.name) + ": page counter \"" + text +
                            "\" is too wide for the 50-pixel counter picture in font 1: " + Character(c) +
                            " at column " + Str(x) + " ends at " + Str(x + GLYPH_WIDTH));
                    return;
                }
                x += fonts_[0].Advance(c);
            }
        }
    }

    void CheckTable(const Document& doc) {
        const std::string at = PrintableName(doc.name);
        // The test for a positive count comes first, because a negative one would turn into a huge
        // number in the cast.
        if (doc.count > 0 && doc.table.size() < static_cast<size_t>(doc.count))
            Error(at + ": the page table ends with the document after " + Str(doc.table.size()) + " of " +
                    Str(doc.count) + " entries");
        std::map<int32_t, size_t> first;
        for (size_t k = 0; k < doc.table.size(); k++) {
            int32_t number = doc.table[k].number;
            // An entry out of range is told and left out of the search for doubles below.
            if (number < 1 || number > doc.count) {
                Error(at + ": page table entry " + Str(k + 1) + " holds page " + Str(number) + ", outside 1 to " +
                        Str(doc.count));
                continue;
            }
            // Remembers where each number came first. The indexes count from 0 and the messages
            // from 1, hence the + 1 in both.
            auto [it, fresh] = first.try_emplace(number, k);
            if (!fresh)
                Warning("page-table", at + ": page " + Str(number) + " is in the page table twice (entries " + Str(it->second + 1) +
                        " and " + Str(k + 1) + "); the reader shows the first");
        }
        // Missing pages, as runs.
        int32_t last = doc.count < DOC_MOST_PAGES ? doc.count : DOC_MOST_PAGES;
        // With pages 1, 2 and 6 of 6 present, p stops at 3 and q runs on to 5, which gives one
        // line for pages 3 to 5. Setting p to q then lets the loop go on at 6.
        for (int32_t p = 1; p <= last; p++) {
            if (doc.pageAt.count(p)) continue;
            int32_t q = p;
            while (q < last && !doc.pageAt.count(q + 1)) q++;
            Error(at + (p == q ? ": page " + Str(p) + " is" : ": pages " + Str(p) + " to " + Str(q) + " are") +
                    " missing from the page table");
            p = q;
        }
    }

    // The fonts that can be current when a page starts, with where each comes from.
    std::vector<int> StartFonts() const {
        // Font 1 is in the list whether or not a page ends in it, as it is current at start-up.
        // The others are the fonts that some reached page leaves behind, whatever page that is,
        // because a reader may come from many places.
        std::vector<int> fonts = {1};
        for (const auto& [font, origin] : fontOrigin_)
            if (font != 1) fonts.push_back(font);
        return fonts;
    }

    std::string Carried(int font) const {
        // A font without an origin page can only be font 1 from start-up, as StartFonts takes the
        // others from this same map.
        auto it = fontOrigin_.find(font);
        std::string origin = it != fontOrigin_.end() ? it->second : "start-up";
        return " (the page selects no font before it; font " + Str(font) + " is current after " + origin + ")";
    }

    void CheckText(const ByteView& view, const std::string& where, const Record& page) {
        // The sign is tested first, so a negative offset does not become a huge one in the cast.
        // An offset equal to the size is outside as well.
        if (page.text < 0 || static_cast<size_t>(page.text) >= view.Size()) {
            Error(where + ": text offset " + Str(page.text) + " lies outside the document (" + Str(view.Size()) +
                    " bytes)");
            return;
        }
        // These outlive the single walks, so a problem that shows up under several start fonts
        // with the same font and line, or font and code, is told once.
        std::set<std::pair<int, int>> toldFont, toldEdge;   // (font, code), (font, line)
        bool toldBottom = false;
        // If the text selects a font before its first character, the start font cannot change what
        // is drawn and one walk is enough. Otherwise the text is walked once for each font it may
        // begin with.
        std::vector<int> starts = page.drawsInherited ? StartFonts() : std::vector<int>{1};
        // Declared outside the loop because the ending of the text is judged after it, from the
        // last walk.
        TextWalk walk;
        for (int start : starts) {
            walk = WalkText(view, page.text, start, fonts_,
                            [&](uint8_t c, int font, int64_t x, int64_t y, int line, bool inherited) {
                                auto here = [&] { return where + " line " + Str(line) + ": "; };
                                auto carried = [&] { return inherited ? Carried(font) : std::string(); };
                                // Kept for CheckCodePages, which uses it when neither an entry nor
                                // a mark names a code page. The first place found stays.
                                if (c >= 128 && firstHighByte_.empty()) firstHighByte_ = where + " line " + Str(line);
                                // Told once for the text, at the first character whose cell
                                // reaches below the page; the lines after it would only repeat it.
                                if (!toldBottom && y + GLYPH_HEIGHT > PAGE_HEIGHT) {
                                    toldBottom = true;
                                    Error(here() + "characters below the page's " + Str(DOC_PAGE_LINES) +
                                            " lines (this line takes rows " + Str(y) + " to " +
                                            Str(y + GLYPH_HEIGHT - 1) + " of " + Str(PAGE_HEIGHT) + ")");
                                }
                                // A line that runs too far is told at its first character over the
                                // edge, not at each one after it. The font is part of the key
                                // because the same line may pass the edge at another place in
                                // another font.
                                if (x + GLYPH_WIDTH > PAGE_WIDTH && toldEdge.insert({font, line}).second)
                                    Error(here() + "character " + Character(c) + " at column " + Str(x) +
                                            " passes the right edge (" + Str(x) + " + " + Str(GLYPH_WIDTH) + " > " +
                                            Str(PAGE_WIDTH) + ") in font " +
                                            Str(font) + carried());
                                // The cheap test spares building a message for every character
                                // drawn. It also fails for a font that is not present, and
                                // NotInFont then gives an empty string, so that case stays silent
                                // here.
                                if (!fonts_[font - 1].HasCell(c) || !fonts_[font - 1].HasWidth(c)) {
                                    std::string missing = NotInFont(c, font);
                                    if (!missing.empty() && toldFont.insert({font, c}).second)
                                        Error(here() + missing + carried());
                                }
                            });
        }
        // A walk stopped by the byte limit has met no end code either, so it is tested first;
        // otherwise it would be told as a text that runs to the end of the document.
        if (walk.cut)
            Error(where + ": the text at offset " + Str(page.text) + " runs past " + Str(PAGE_TEXT_MOST_BYTES) +
                    " bytes, more than a page can show; the rest is not checked");
        else if (!walk.ended)
            Error(where + ": the text at offset " + Str(page.text) +
                    " has no end code (255) before the end of the document");
    }

    // "FILE:LINE" of record k of a page's pictures or links, when the caller gave the sources.
    std::string SourceOf(const Document& doc, const std::vector<std::vector<int>> CheckDocumentSource::*list,
                         int32_t page, size_t k) const {
        // The member pointer chooses the picture lines or the link lines. Pages count from 1 and k
        // from 0, so record 1 of page 3 is pages[2][1]. A document, page or record the caller gave
        // no line for yields "", and the message goes out without a position.
        auto it = sources_.find(Key(doc.name));
        if (it == sources_.end() || page < 1) return "";
        const std::vector<std::vector<int>>& pages = it->second.*list;
        if (size_t(page) > pages.size() || k >= pages[page - 1].size()) return "";
        return it->second.file + ":" + Str(pages[page - 1][k]);
    }

    // A record's problems are told at the first page that uses it.
    void CheckPictures(const Document& doc, const std::string& where, const Record& page) {
        // The count may be larger than the list that is looped over below. As an index from 0,
        // DOC_PICTURES is the first picture not drawn, so the position given is that picture's.
        if (page.pictureCount > size_t(DOC_PICTURES))
            Error(where + ": " + Str(page.pictureCount) + (page.picturesEnded ? "" : " or more") +
                      " pictures; the reader draws the first " + Str(DOC_PICTURES) + ", so pictures " +
                      Str(DOC_PICTURES + 1) + " on are never shown",
                  SourceOf(doc, &CheckDocumentSource::pictureLines, page.firstPage, DOC_PICTURES));
        for (size_t k = 0; k < page.pictures.size(); k++) {
            const PictureRecord& picture = page.pictures[k];
            const std::string source = SourceOf(doc, &CheckDocumentSource::pictureLines, page.firstPage, k);
            std::string name = PrintableName(picture.name.name);
            std::string here = where + " picture " + Str(k + 1) + " (" + name + "): ";
            if (!picture.name.terminated)
                Warning("name-cut", here + "the name has no NUL in its 13 bytes; the reader takes its first 12 characters", source);
            // A picture that is there but cannot be fetched has been told by Use, so only the
            // missing case is left to tell here.
            const Entry& entry = Use(picture.name.name);
            if (entry.result == IssueSource::MISSING) {
                Missing(here + "missing", picture.name.name, true, source);
                continue;
            }
            int w = 0, h = 0;
            if (!entry.Found()) continue;
            const bool whole = Picture(picture.name.name, entry, &w, &h);
            // With fewer than 4 bytes there is no width or height to go on. A picture that merely
            // has the wrong length goes on to the place check with the size in its header.
            if (!whole && entry.bytes.size() < 4) continue;
            // Asked only of a whole picture, as pixels that are cut short would say little about
            // the key.
            if (whole && picture.keyed != 0 && !HasKey(picture.name.name, entry))
                Warning("no-key",
                        here + "drawn keyed, but none of its pixels is 0, the key, so it shows whole, background "
                               "and all (a PNG's opaque black becomes the darkest green, not the key: make the "
                               "background transparent)",
                        source);
            // In page coordinates, as the source wrote them: the column and row of the top-left pixel.
            int64_t x = picture.x, row = PicturePageRow(picture.y);
            std::string off;
            if (x < 0) off += "; its left column " + Str(x) + " < 0";
            // The right edge is exclusive: a picture 40 wide at column 600 ends at 640 and fits,
            // one 50 wide gives 650 and does not. Column and row are 64-bit, so the sum cannot
            // overflow.
            if (x + w > PAGE_WIDTH) off += "; its right edge " + Str(x) + " + " + Str(w) + " > " + Str(PAGE_WIDTH);
            if (row < 0) off += "; its top row " + Str(row) + " < 0";
            if (row + h > PAGE_HEIGHT) off += "; its bottom " + Str(row) + " + " + Str(h) + " > " + Str(PAGE_HEIGHT);
            if (!off.empty())
                Error(here + Str(w) + " x " + Str(h) + " at page column " + Str(x) + ", row " + Str(row) +
                          " lies off the 640 x 320 page" + off,
                      source);
        }
        if (!page.picturesEnded)
            Error(where + ": the picture list has no end marker (-1) before the end of the document; the page's "
                          "links are never read");
    }

    void CheckLinks(const Document& doc, const std::string& where, const Record& page) {
        // The links follow the picture list, so without the end of that list there are none to
        // judge. CheckPictures has told of it.
        if (!page.picturesEnded) return;
        if (page.linkCount > size_t(DOC_LINKS))
            Error(where + ": " + Str(page.linkCount) + (page.linksEnded ? "" : " or more") +
                      " links; the link table holds 40, so links 41 on are never used",
                  SourceOf(doc, &CheckDocumentSource::linkLines, page.firstPage, DOC_LINKS));
        else if (!page.linksEnded)
            Error(where + ": the link list has no end marker (-1) before the end of the document");
        for (size_t k = 0; k < page.links.size(); k++)
            CheckLink(where + " link " + Str(k + 1), page.links[k],
                      SourceOf(doc, &CheckDocumentSource::linkLines, page.firstPage, k));
    }

    // Judges the area first, then the target by the page number: negative is an error, 0 is music,
    // and above 0 is a page of a document. The area problems do not end the check, so one link can
    // give two lines.
    void CheckLink(const std::string& where, const LinkRecord& link, const std::string& source) {
        const std::string& name = link.name.name;
        const std::string shown = PrintableName(name);
        if (!link.name.terminated)
            Warning("name-cut", where + ": the name has no NUL in its 13 bytes; the reader takes its first 12 characters \"" +
                        shown + "\"",
                    source);
        // The pixels that click it, in page coordinates as an @area would give them: the bounds
        // are exclusive, and the screen shows page rows -65 to 414.
        const int64_t x = int64_t(link.x1) + 1, row = LinkPageRow(link.y1) + 1;
        const int64_t w = int64_t(link.x2) - link.x1 - 1, h = int64_t(link.y2) - link.y1 - 1;
        std::string area = "its area, " + Str(w) + " x " + Str(h) + " pixels at page column " + Str(x) + ", row " + Str(row);
        // The page starts 65 rows down the screen, so its rows run from -65 to 480 - 65 - 1 = 414.
        const int64_t screenTop = -PAGE_SCREEN_TOP, screenBottom = kScreenHeight - PAGE_SCREEN_TOP - 1;
        if (w < 1 || h < 1)
            Error(where + ": " + area + ", holds no pixel (the bounds are exclusive); it can never be clicked", source);
        else if (x > kScreenWidth - 1 || x + w - 1 < 0 || row > screenBottom || row + h - 1 < screenTop)
            Error(where + ": " + area + ", lies off the screen (which shows page columns 0 to 639, rows " +
                      Str(screenTop) + " to " + Str(screenBottom) + "); it can never be clicked",
                  source);
        if (link.page < 0) {
            Error(where + ": page " + Str(link.page) + " is not a page (0 marks music, documents start at page 1)",
                  source);
            return;
        }
        if (link.page == 0) {
            // Compared exactly and before Use, so the word that stops the music is not looked up
            // as a module.
            if (name == SILENCE) return;
            const Entry& entry = Use(name);
            if (entry.result == IssueSource::MISSING) {
                // Reached when the word differs from the exact one in case alone. A hint about a
                // missing module would mislead here, so it gets a message of its own.
                if (Key(name) == SILENCE)
                    Error(where + ": music \"" + shown + "\" is not \"" + SILENCE +
                              "\": only the word in lower case stops the music, and no module has this name",
                          source);
                else
                    Missing(where + ": music module " + shown + " is missing", name, true, source);
            }
            if (entry.Found()) CheckXm(name, entry);
            return;
        }
        const Entry& entry = Use(name);
        if (entry.result == IssueSource::MISSING) {
            Missing(where + ": document " + shown + " is missing", name, true, source);
            return;
        }
        // Null here means that the entry is there but could not be fetched, which Use has told
        // above.
        const Document* target = Reached(name);
        if (!target || !target->header) return;   // its own lines say why
        // The order picks the most telling message: past the target's own count, then past 999,
        // and last a page within both limits that the table lacks.
        if (link.page > target->count)
            Error(where + ": " + shown + " has no page " + Str(link.page) + " (it has " + Str(target->count) + " pages)",
                  source);
        else if (link.page > DOC_MOST_PAGES)
            Error(where + ": page " + Str(link.page) + " is over 999", source);
        else if (!target->pageAt.count(link.page))
            Error(where + ": " + shown + " page " + Str(link.page) + " is not in its page table", source);
    }

    // ---- code pages ----

    // The issue's code page: its codepage.txt, else 437.
    void LoadCodePage() {
        // An entry that is missing is not told here, because that matters only if the text needs
        // one. CheckCodePages decides it later.
        std::string why, name;
        const Entry& entry = Use(CODEPAGE_ENTRY);
        namedCodePage_ = false;
        if (entry.Found()) {
            if (!ParseCodePageEntry(entry.bytes, &name, &why))
                Error(std::string(CODEPAGE_ENTRY) + ": " + why + "; the tools take 437");
            else if (!codePage_.Load(name, &why))
                Error(std::string(CODEPAGE_ENTRY) + ": " + why + "; the tools take 437");
            else
                namedCodePage_ = true;
        }
        // Covers three cases alike: no entry, an entry that cannot be read as a name, and a name
        // that cannot be loaded. From here on codePage_ is usable, and namedCodePage_ tells
        // whether the issue chose it.
        if (!namedCodePage_) codePage_.Load(DEFAULT_CODEPAGE, &why);
        report_.codepage = codePage_.Name();
    }

    // The marks jqtool left on the fonts and the documents, held against the issue's code page
    // (or, when it names none, against each other).
    void CheckCodePages() {
        // The page is a reference into the map declared below, whose nodes stay put as marks are
        // added. The map is declared before the list of marks, so it also outlives them.
        struct Mark {
            std::string who, verb;
            const CodePage& page;
        };
        // Each code page is loaded once, however many documents are marked with it.
        struct Loaded {
            CodePage page;
            bool ok = false;
            std::string why;
        };
        std::map<std::string, Loaded> pages;
        std::vector<Mark> marks;
        auto add = [&](const std::string& who, const char* verb, const std::vector<uint8_t>& bytes, size_t after) {
            std::string name;
            // Nothing beyond the first `after` bytes means no room for a mark, so a width file of
            // just FONT_CELLS bytes is passed over. A missing font has no bytes and drops out the
            // same way.
            if (bytes.size() <= after || !ReadCodePageMark(bytes.data(), bytes.size(), &name)) return;
            auto [it, fresh] = pages.try_emplace(name);
            Loaded& loaded = it->second;
            // A page that fails to load is remembered with its reason, so every file marked with
            // it is told, though the load is tried once.
            if (fresh) loaded.ok = loaded.page.Load(name, &loaded.why);
            if (loaded.ok)
                marks.push_back(Mark{PrintableName(who), verb, loaded.page});
            else
                Error(PrintableName(who) + ": marked as " + verb + " code page " + name + ": " + loaded.why);
        };
        // Fonts are added before documents, so when the issue names no code page the first marked
        // font is what the rest is held against.
        for (int f = 1; f <= FONT_COUNT; f++) add(WidthName(f), "made for", Get(WidthName(f)).bytes, FONT_CELLS);
        for (const std::unique_ptr<Document>& doc : order_) add(doc->name, "written in", doc->entry->bytes, 0);

        const std::string remedy = ": letters outside ASCII show as others";
        // With a named code page each mark is compared with that one, and the warnings about a
        // missing entry below do not apply.
        if (namedCodePage_) {
            for (const Mark& m : marks)
                if (!m.page.SameAs(codePage_))
                    Error(m.who + ": " + m.verb + " code page " + m.page.Name() + ", but the issue's is " +
                          codePage_.Name() + " (" + CODEPAGE_ENTRY + ")" + remedy);
            return;
        }
        for (const Mark& m : marks)
            if (!m.page.SameAs(marks[0].page))
                Error(m.who + ": " + m.verb + " code page " + m.page.Name() + ", but " + marks[0].who + " is " +
                      marks[0].verb + " " + marks[0].page.Name() + remedy);
        const std::string missing = std::string(CODEPAGE_ENTRY) + ": missing: ";
        const std::string tools = ", but the tools that read the text (export, dump) take code page 437 without it";
        // codePage_ is the default at this point. If the marks agree with it the tools already
        // read the text rightly, so no entry is asked for.
        if (!marks.empty() && !marks[0].page.SameAs(codePage_))
            Warning("codepage", missing + marks[0].who + " is " + marks[0].verb + " code page " + marks[0].page.Name() + tools +
                    ": add the entry, holding \"" + marks[0].page.Name() + "\"");
        else if (marks.empty() && !firstHighByte_.empty())
            Warning("codepage", missing + "the text has characters outside ASCII (first in " + firstHighByte_ + ")" + tools +
                    ": add the entry, naming the fonts' code page");
    }

    // The web edition's settings: the export alone reads them, and leaves out what it cannot use.
    void CheckWebSettings() {
        // The entry is optional, so its absence is not told. Asking for it through Use also keeps
        // it out of the unused entries.
        const Entry& entry = Use(WEB_ENTRY);
        if (!entry.Found()) return;
        WebSettings settings;
        std::vector<std::string> problems;
        ParseWebSettings(entry.bytes, &settings, &problems);
        for (const std::string& p : problems) Warning("web-settings", PrintableName(p) + "; the web export leaves it out");
    }

    // ---- what nothing uses ----

    void CheckUnused() {
        // Relies on each earlier check having asked for its names through Get or Use; a name that
        // a new check reads in some other way would be listed here as unused.
        for (const std::string& name : source_.Names()) {
            const std::string shown = PrintableName(name);
            // Long names are settled first, because Key cuts at 12 characters and such a name
            // could pass for another entry that is used.
            if (name.size() > ARCHIVE_NAME_LENGTH) {
                Warning("name-cut", shown + ": a name longer than 12 characters; the reader cannot fetch it from data\\");
                continue;
            }
            std::string key = Key(name);
            // The key is there whether the fetch worked or not, so a broken entry that something
            // asked for does not count as unused.
            if (entries_.count(key)) continue;
            if (key == ARCHIVE_NAME)
                Warning("unused", shown + ": an archive packed into the issue (a second pack over the same files?); nothing "
                                "reads it");
            else if (key.size() > 4 && key.compare(key.size() - 4, 4, ".jqa") == 0)
                Warning("unreached", shown + ": a document that no link or panel button reaches; the reader never shows it");
            else
                Warning("unused", shown + ": nothing in the issue uses it; the reader never reads it");
        }
    }

    // Held by reference, so the source must outlive the Checker.
    const IssueSource& source_;
    CheckReport report_;
    // Position and line of what has been told, counting also those past the listing limit.
    std::set<std::string> emitted_;
    // By Key. Must stay a map with stable nodes: fonts_ and the parsed documents point into its
    // entries.
    std::map<std::string, Entry> entries_;
    FontInfo fonts_[FONT_COUNT];
    std::set<std::string> documents_;
    // Owns the parsed documents, in the order they were reached; reached_ holds plain pointers to
    // the same ones by Key.
    std::vector<std::unique_ptr<Document>> order_;
    std::map<std::string, const Document*> reached_;
    std::map<int, std::string> fontOrigin_;   // font -> the first reached page that ends in it
    std::set<std::string> checkedModules_;
    std::map<std::string, bool> hasKey_;   // pictures by Key: whether a pixel is 0
    std::map<std::string, CheckDocumentSource> sources_;   // by Key
    CodePage codePage_;
    bool namedCodePage_ = false;
    std::string firstHighByte_;   // the first page whose text has a byte over 127
    struct MissingName {
        size_t problem;   // in report_.problems
        std::string name;
        bool linked;      // named by a document
    };
    std::vector<MissingName> missing_;
};

}  // namespace

// With a source it gives "FILE:12: error: ...", without one "error: ...". The kind is left out of
// the text, so a caller who wants it reads it from the problem itself.
std::string FormatProblem(const CheckProblem& problem) {
    return (problem.source.empty() ? "" : problem.source + ": ") + (problem.error ? "error: " : "warning: ") +
           problem.text;
}

// Each call works with a new Checker, so nothing carries over from one issue to the next. The
// report is returned by value and stays good after the Checker and its cached entries are gone.
CheckReport CheckIssue(const IssueSource& source, const CheckOptions& options) {
    return Checker(source, options).Run();
}
