// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/docs/dump.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "format/document.h"
#include "format/page_text.h"

namespace {

// Turns a document's bytes into a readable listing and judges beforehand whether they can be
// listed as a document. DumpDocument hands the bytes to a Lister, whose Run prints the header and
// the page table and then, for each page, passes the record's text offset to Text and its pictures
// and links to Records. Their output goes through Line, which counts it against one budget. Two
// maps remember the offsets already listed, so shared records and texts appear once. Field and
// Printable keep names and titles to plain ASCII, with '?' for other bytes.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}

// A text field as listed: what the reader takes, and the field's last byte too when it has no
// NUL, which the reader leaves out.
std::string Field(const ByteView& doc, size_t at, size_t width) {
    // ReadTextField fills this buffer and returns how many characters to keep. With a 4-byte field
    // "ABCD" that has no NUL, the reader's part is "ABC", and the last byte is then added back
    // from the document.
    std::vector<char> text(width);
    bool terminated = false;
    std::string out(text.data(), ReadTextField(doc, at, width, text.data(), &terminated));
    uint8_t last;
    if (!terminated && doc.U8(at + width - 1, &last) && last != 0) out += static_cast<char>(last);
    return Printable(out);
}

class Lister {
public:
    Lister(ByteView doc, const DumpCodePage& codePage, std::string* out) : doc_(doc), codePage_(codePage), out_(out) {}

    bool Run(const std::string& name);

private:
    // Appends a line while the budget lasts.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Full() const { return spent_ >= DUMP_MOST_BYTES; }
    void Text(int32_t page, int32_t offset);
    void Records(int32_t record, const PageRecords& read);

    ByteView doc_;
    // Held by reference, as out_ is by pointer: both belong to the caller and must outlive the
    // Lister.
    const DumpCodePage& codePage_;
    std::string* out_;
    size_t spent_ = 0;                     // bytes listed and bytes of records looked through
    std::map<int32_t, int32_t> records_;   // record offset -> the first page listed with it
    std::map<int32_t, int32_t> texts_;     // text offset -> the first page listed with it
};

// The budget is tested before a line and charged after it, so the line that crosses the limit is
// still written whole and the ones after it are dropped.
void Lister::Line(const char* format, ...) {
    if (Full()) return;
    char buffer[512];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass for a long line needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // n leaves out the closing NUL: 511 characters fit the buffer, 512 do not.
    if (n >= 0 && size_t(n) < sizeof buffer) {
        out_->append(buffer, size_t(n));
    } else if (n >= 0) {   // a long name: the line whole all the same
        std::vector<char> wide(size_t(n) + 1);
        std::vsnprintf(wide.data(), wide.size(), format, again);
        out_->append(wide.data(), size_t(n));
    }
    va_end(again);
    if (n > 0) spent_ += size_t(n);
}

void Lister::Text(int32_t page, int32_t offset) {
    // An offset equal to the size is outside too. It is not entered in texts_, so each page that
    // has it gets this message.
    if (offset < 0 || static_cast<size_t>(offset) >= doc_.Size()) {
        Line("  text at %d: outside the document\n", offset);
        return;
    }
    // try_emplace leaves an existing entry alone. If pages 3 and 7 share a text, page 7 finds the
    // 3 stored here and only refers to it.
    auto [first, fresh] = texts_.try_emplace(offset, page);
    if (!fresh) {
        Line("  text at %d: as listed for page %d\n", offset, first->second);
        return;
    }
    Line("  text at %d:\n", offset);
    std::string line;
    int number = 1;
    auto flush = [&] {
        Line("    %2d: %s\n", number, line.c_str());
        line.clear();
    };
    // The walk goes on after the budget is spent, with Line dropping its output;
    // PAGE_TEXT_MOST_BYTES bounds that extra work.
    TextWalkEnd end = WalkPageText(doc_, offset, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, const TextPen&) {
        char buf[48];
        switch (code.kind) {
            case TEXT_FONT: line += "{" + std::to_string(code.font) + "}"; break;
            case TEXT_LINE:
                flush();
                number++;
                break;
            case TEXT_PASS:
                if (code.byte == TEXT_NOTHING) {
                    line += "<5>";
                    break;
                }
                line += "<9";
                for (size_t k = 1; k < TEXT_SKIP_BYTES; k++) {
                    uint8_t b;
                    // A skip code at the end of the document may lack some of its bytes; only
                    // those that are there are printed.
                    if (doc_.U8(code.at + k, &b)) {
                        std::snprintf(buf, sizeof buf, " %02X", b);
                        line += buf;
                    }
                }
                line += ">";
                break;
            case TEXT_CHARACTER:
                // Backslash, '{' and '<' start the listing's own notations, so as text they are
                // written as codes: '{' becomes \x7B.
                if (code.byte >= 32 && code.byte < 127 && code.byte != '\\' && code.byte != '{' && code.byte != '<') {
                    line += static_cast<char>(code.byte);
                } else if (code.byte >= 128 && codePage_.page && codePage_.page->Utf8(code.byte) != "\xEF\xBF\xBD") {
                    line += codePage_.page->Utf8(code.byte);
                } else {
                    std::snprintf(buf, sizeof buf, "\\x%02X", code.byte);
                    line += buf;
                }
                break;
        }
        // A line longer than a listing line is continued on the next.
        if (line.size() >= 400) flush();
    });
    // The last line has no line code after it to print it, so it is written here, even when empty.
    flush();
    if (end == TEXT_RAN_OUT) Line("    (no end code before the end of the document)\n");
    if (end == TEXT_CUT) Line("    (no end code in the first %zu bytes; the rest is not listed)\n", PAGE_TEXT_MOST_BYTES);
}

void Lister::Records(int32_t record, const PageRecords& read) {
    // Charges the full counts, not just the records printed, so a document whose pages lead to
    // long lists uses up the budget although little is listed.
    spent_ += DOC_PICTURE_BYTES * read.pictureCount + DOC_LINK_BYTES * read.linkCount;
    size_t at = PagePicturesAt(record);
    for (const PictureRecord& picture : read.pictures) {
        Line("  picture %-12s x %d, y %d (page row %" PRId64 ")%s\n",
             Field(doc_, at + DOC_PICTURE_NAME_AT, DOC_NAME_BYTES).c_str(),
             picture.x, picture.y, PicturePageRow(picture.y), picture.keyed ? ", keyed" : "");
        at += DOC_PICTURE_BYTES;
    }
    if (read.pictureCount > read.pictures.size())
        Line("  (%zu more pictures; the reader draws the first %d)\n", read.pictureCount - read.pictures.size(),
             DOC_PICTURES);
    // The links follow the picture list, so without its end there is no place to read them from.
    if (!read.picturesEnded) {
        Line("  (picture list without its end)\n");
        return;
    }
    // Rows strictly between the bounds, on the page.
    at = PageLinksAt(record, read.pictureCount);
    for (const LinkRecord& link : read.links) {
        std::string name = Field(doc_, at + DOC_LINK_NAME_AT, DOC_NAME_BYTES);
        Line("  link (%d, %d)-(%d, %d) (page rows %" PRId64 " to %" PRId64 ") -> ", link.x1, link.y1, link.x2,
             link.y2, LinkPageRow(link.y1) + 1, LinkPageRow(link.y2) - 1);
        // Page 0 marks a link that names music; another value is a page in the named document.
        if (link.page == 0)
            Line("music %s\n", name.c_str());
        else
            Line("%s page %d\n", name.c_str(), link.page);
        at += DOC_LINK_BYTES;
    }
    if (read.linkCount > read.links.size())
        Line("  (%zu more links; the link table holds %d)\n", read.linkCount - read.links.size(), DOC_LINKS);
    if (!read.linksEnded) Line("  (link list without its end)\n");
}

bool Lister::Run(const std::string& name) {
    int32_t first = 0, count = 0;
    // The results are not checked: a field that cannot be read leaves its 0 in the listing.
    doc_.I32(DOC_FIRST_WORD_AT, &first);
    doc_.I32(DOC_PAGE_COUNT_AT, &count);
    Line("%s: %zu bytes\n", name.c_str(), doc_.Size());
    Line("header: first word %d, %d page%s, title \"%s\"\n", first, count, count == 1 ? "" : "s",
         Field(doc_, DOC_TITLE_AT, DOC_TITLE_BYTES).c_str());
    std::string mark;
    if (ReadCodePageMark(doc_.Data(), doc_.Size(), &mark)) Line("written in code page %s (jqtool's mark)\n", mark.c_str());
    if (codePage_.page)
        Line("characters above 127: code page %s (%s)\n", codePage_.page->Name().c_str(), codePage_.origin.c_str());
    else
        Line("characters above 127: as \\xNN (no code page known)\n");

    // The table has no count of its own: list as many entries as the header says, as far as they go.
    std::vector<PageTableEntry> table = ReadPageTable(doc_, count);
    // Compared as signed 64-bit, since count comes from the file and may be negative; as unsigned,
    // -1 would look like a huge count.
    if (static_cast<int64_t>(table.size()) < count)
        Line("page table: ends with the document after %zu entries\n", table.size());
    Line("page table:");
    for (const PageTableEntry& entry : table) Line(" %d@%d", entry.number, entry.record);
    Line("\n");

    for (const PageTableEntry& entry : table) {
        if (Full()) break;
        Line("\npage %d, record at %d\n", entry.number, entry.record);
        // Entered before the record is read, so a second page with the same bad offset also refers
        // back to the first.
        auto [listed, fresh] = records_.try_emplace(entry.record, entry.number);
        if (!fresh) {
            Line("  the record of page %d, listed there\n", listed->second);
            continue;
        }
        PageRecords read;
        ReadPageRecords(doc_, entry.record, &read);
        if (!read.recordInside) {
            Line("  record outside the document\n");
            continue;
        }
        Text(entry.number, read.text);
        Records(entry.record, read);
    }
    if (!Full()) return true;
    // Appended directly, because Line writes nothing once the budget is spent.
    out_->append("(listing cut: it reached " + std::to_string(DUMP_MOST_BYTES) + " bytes)\n");
    return false;
}

}  // namespace

// The checks build on each other: the header must be there before the count is read, and the count
// in range before page 1 is looked up. *why is written only on failure.
bool IsDocument(ByteView doc, std::string* why) {
    int32_t count = 0, record = 0, text = 0;
    if (!doc.Has(0, DOC_PAGE_TABLE_AT) || !doc.I32(DOC_PAGE_COUNT_AT, &count)) {
        *why = std::to_string(doc.Size()) + " bytes, shorter than a document's " + std::to_string(DOC_PAGE_TABLE_AT) +
               "-byte header";
        return false;
    }
    if (count < 1 || count > DOC_MOST_PAGES) {
        *why = "page count " + std::to_string(count) + " is outside 1 to " + std::to_string(DOC_MOST_PAGES);
        return false;
    }
    // The sign is tested before the cast to size_t. Only the record's first word has to be
    // readable; other pages and the rest of the record are left to the listing.
    if (!FindPageRecord(doc, 1, &record) || record < 0 || !doc.I32(size_t(record), &text)) {
        *why = "its page table holds no page 1 whose record lies inside it";
        return false;
    }
    return true;
}

// Replaces what listing held before.
bool DumpDocument(ByteView doc, const std::string& name, const DumpCodePage& codePage, std::string* listing) {
    listing->clear();
    return Lister(doc, codePage, listing).Run(name);
}
