// jqtool dump: a readable listing of a ".jqa" document: header, page table, and per page its
// text codes, pictures and links. A damaged document is listed as far as its bytes go; bytes the
// reader could not open as a document at all are refused.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "format/document.h"
#include "format/page_text.h"
#include "tools/check/issue_source.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"

namespace {

// Characters above 127 as the code page's, when one is known.
const CodePage* gCodePage = nullptr;

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}

// A text field as listed: what the reader takes, and the field's last byte too when it has no
// NUL, which the reader leaves out.
std::string Field(const ByteView& doc, size_t at, size_t width) {
    std::vector<char> text(width);
    bool terminated = false;
    std::string out(text.data(), ReadTextField(doc, at, width, text.data(), &terminated));
    uint8_t last;
    if (!terminated && doc.U8(at + width - 1, &last) && last != 0) out += static_cast<char>(last);
    return Printable(out);
}

void Text(const ByteView& doc, int32_t offset) {
    std::string out;
    auto flush = [&](int line) { std::printf("    %2d: %s\n", line, out.c_str()); out.clear(); };
    int line = 1;
    if (offset >= 0 && static_cast<size_t>(offset) < doc.Size()) std::printf("  text at %d:\n", offset);
    TextWalkEnd end = WalkPageText(doc, offset, [&](const TextCode& code, const TextPen&) {
        char buf[48];
        switch (code.kind) {
            case TEXT_FONT: out += "{" + std::to_string(code.font) + "}"; break;
            case TEXT_LINE: flush(line++); break;
            case TEXT_PASS:
                if (code.byte == TEXT_NOTHING) {
                    out += "<5>";
                    break;
                }
                out += "<9";
                for (size_t k = 1; k < TEXT_SKIP_BYTES; k++) {
                    uint8_t b;
                    if (doc.U8(code.at + k, &b)) {
                        std::snprintf(buf, sizeof buf, " %02X", b);
                        out += buf;
                    }
                }
                out += ">";
                break;
            case TEXT_CHARACTER:
                if (code.byte >= 32 && code.byte < 127 && code.byte != '\\' && code.byte != '{' && code.byte != '<') {
                    out += static_cast<char>(code.byte);
                } else if (code.byte >= 128 && gCodePage && gCodePage->Utf8(code.byte) != "\xEF\xBF\xBD") {
                    out += gCodePage->Utf8(code.byte);
                } else {
                    std::snprintf(buf, sizeof buf, "\\x%02X", code.byte);
                    out += buf;
                }
                break;
        }
    });
    if (end == TEXT_OUTSIDE) {
        std::printf("  text at %d: outside the document\n", offset);
        return;
    }
    flush(line);
    if (end == TEXT_RAN_OUT) std::printf("    (no end code before the end of the document)\n");
}

// Rows are listed as 32-bit numbers: far off the page they wrap around.
int Row(int64_t row) {
    return static_cast<int32_t>(row);
}

void Records(const ByteView& doc, int32_t record) {
    size_t at = static_cast<size_t>(record) + 4;
    RecordRead read;
    PictureRecord picture;
    for (; (read = ReadPictureRecord(doc, at, &picture)) == RECORD_READ; at += DOC_PICTURE_BYTES)
        std::printf("  picture %-12s x %d, y %d (page row %d)%s\n", Field(doc, at, DOC_NAME_BYTES).c_str(), picture.x,
                    picture.y, Row(PicturePageRow(picture.y)), picture.keyed ? ", keyed" : "");
    if (read == RECORD_CUT) {
        std::printf("  (picture list without its end)\n");
        return;
    }
    // Rows strictly between the bounds, on the page.
    LinkRecord link;
    for (at += 4; (read = ReadLinkRecord(doc, at, &link)) == RECORD_READ; at += DOC_LINK_BYTES) {
        std::string name = Field(doc, at + 20, DOC_NAME_BYTES);
        std::printf("  link (%d, %d)-(%d, %d) (page rows %d to %d) -> ", link.x1, link.y1, link.x2, link.y2,
                    Row(LinkPageRow(link.y1) + 1), Row(LinkPageRow(link.y2) - 1));
        if (link.page == 0)
            std::printf("music %s\n", name.c_str());
        else
            std::printf("%s page %d\n", name.c_str(), link.page);
    }
    if (read == RECORD_CUT) std::printf("  (link list without its end)\n");
}

// Whether the viewer could show the bytes as a document: a header, a page count of 1 to 999, and
// page 1 in the page table with its record inside. False with the reason otherwise.
bool IsDocument(const ByteView& doc, std::string* why) {
    int32_t count = 0, record = 0, text = 0;
    if (!doc.Has(0, DOC_PAGE_TABLE_AT) || !doc.I32(DOC_PAGE_COUNT_AT, &count)) {
        *why = std::to_string(doc.Size()) + " bytes, shorter than a document's 88-byte header";
        return false;
    }
    if (count < 1 || count > DOC_MOST_PAGES) {
        *why = "page count " + std::to_string(count) + " is outside 1 to 999";
        return false;
    }
    if (!FindPageRecord(doc, 1, &record) || record < 0 || !doc.I32(size_t(record), &text)) {
        *why = "its page table holds no page 1 whose record lies inside it";
        return false;
    }
    return true;
}

const char kUsage[] =
    "usage: jqtool dump DOC.jqa [--codepage CP]\n"
    "       jqtool dump SOURCE DOC [--codepage CP]\n"
    "Lists a document: header, page table, and per page its text codes, pictures and links.\n"
    "SOURCE is an archive or a folder of loose files that holds DOC. Characters above 127 are\n"
    "shown in the code page --codepage names, else the issue's codepage.txt (with SOURCE), else the\n"
    "one jqtool marked the document with; without any, as \\xNN. Bytes that are not a document\n"
    "(no header, a page count outside 1 to 999, no page 1) are refused with status 1.\n";

}  // namespace

int CmdDump(int argc, char** argv) {
    std::vector<std::string> files;
    std::string codepage, origin;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--codepage") {
            if (i + 1 >= argc) return ToolError("dump", "--codepage needs a name");
            codepage = argv[++i];
            origin = "--codepage";
        } else if (a.size() > 1 && a[0] == '-') {
            return ToolError("dump", "unknown option %s (jqtool dump --help)", argv[i]);
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || files.size() > 2) return ToolError("dump", "needs DOC.jqa, or SOURCE DOC (jqtool dump --help)");
    std::vector<uint8_t> bytes;
    std::string name = files.back(), error;
    if (files.size() == 2) {
        IssueSource source;
        if (!source.Open(files[0], &error)) return ToolError("dump", "%s", error.c_str());
        if (source.Fetch(name, &bytes, &error) != IssueSource::FOUND)
            return ToolError("dump", "%s does not hold %s%s", files[0].c_str(), name.c_str(),
                             error.empty() ? "" : (" (" + error + ")").c_str());
        std::vector<uint8_t> entry;
        std::string ignored;
        if (codepage.empty() && source.Fetch(CODEPAGE_ENTRY, &entry, &ignored) == IssueSource::FOUND) {
            if (!ParseCodePageEntry(entry, &codepage, &error))
                return ToolError("dump", "%s: %s", CODEPAGE_ENTRY, error.c_str());
            origin = CODEPAGE_ENTRY;
        }
        name = files[0] + ": " + name;
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) return ToolError("dump", "cannot read %s", name.c_str());
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ByteView doc(bytes.data(), bytes.size());
    if (!IsDocument(doc, &error)) return ToolError("dump", "%s: not a document: %s", name.c_str(), error.c_str());
    std::string mark;
    bool marked = ReadCodePageMark(bytes.data(), bytes.size(), &mark);
    if (codepage.empty() && marked) {
        codepage = mark;
        origin = "the document's mark";
    }
    CodePage page;
    if (!codepage.empty()) {
        if (!page.Load(codepage, &error)) return ToolError("dump", "%s", error.c_str());
        gCodePage = &page;
    }

    int32_t first = 0, count = 0;
    doc.I32(0, &first);
    doc.I32(DOC_PAGE_COUNT_AT, &count);
    std::string title = Field(doc, DOC_TITLE_AT, DOC_TITLE_BYTES);
    std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
    std::printf("header: first word %d, %d page%s, title \"%s\"\n", first, count, count == 1 ? "" : "s", title.c_str());
    if (marked) std::printf("written in code page %s (jqtool's mark)\n", mark.c_str());
    std::printf("characters above 127: %s\n", codepage.empty() ? "as \\xNN (no code page known)"
                                                               : ("code page " + codepage + " (" + origin + ")").c_str());
    // The table has no count of its own: list as many entries as the header says, as far as they go.
    std::vector<PageTableEntry> table = ReadPageTable(doc, count);
    if (static_cast<int64_t>(table.size()) < count)
        std::printf("page table: ends with the document after %zu entries\n", table.size());
    std::printf("page table:");
    for (const PageTableEntry& entry : table) std::printf(" %d@%d", entry.number, entry.record);
    std::printf("\n");

    for (const PageTableEntry& entry : table) {
        std::printf("\npage %d, record at %d\n", entry.number, entry.record);
        int32_t text;
        if (entry.record < 0 || !doc.I32(static_cast<size_t>(entry.record), &text)) {
            std::printf("  record outside the document\n");
            continue;
        }
        Text(doc, text);
        Records(doc, entry.record);
    }
    return 0;
}
