// jqtool dump: a readable listing of a ".jqa" document: header, page table, and per page its
// text codes, pictures and links. Damaged documents are listed as far as their bytes go.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/commands.h"

namespace {

std::string Name(const ByteView& doc, size_t at) {
    std::string name;
    for (size_t k = 0; k < 13; k++) {
        uint8_t c;
        if (!doc.U8(at + k, &c) || c == 0) break;
        name += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return name;
}

void Text(const ByteView& doc, int32_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) >= doc.Size()) {
        std::printf("  text at %d: outside the document\n", offset);
        return;
    }
    std::printf("  text at %d:\n", offset);
    int line = 1;
    std::string out;
    auto flush = [&] { std::printf("    %2d: %s\n", line, out.c_str()); out.clear(); };
    for (size_t at = static_cast<size_t>(offset);; at++) {
        uint8_t c;
        if (!doc.U8(at, &c)) {
            flush();
            std::printf("    (no end code before the end of the document)\n");
            return;
        }
        char buf[48];
        switch (c) {
            case 255: flush(); return;
            case 2: out += "{1}"; break;
            case 3: out += "{2}"; break;
            case 4: out += "{3}"; break;
            case 6: out += "{4}"; break;
            case 7: out += "{5}"; break;
            case 5: out += "<5>"; break;
            case 9: {
                out += "<9";
                for (int k = 1; k <= 4; k++) {
                    uint8_t b;
                    if (doc.U8(at + k, &b)) {
                        std::snprintf(buf, sizeof buf, " %02X", b);
                        out += buf;
                    }
                }
                out += ">";
                at += 4;
                break;
            }
            case 13:
                flush();
                line++;
                break;
            default:
                if (c >= 32 && c < 127 && c != '\\' && c != '{' && c != '<') {
                    out += static_cast<char>(c);
                } else {
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                }
        }
    }
}

}  // namespace

int CmdDump(int argc, char** argv) {
    if (argc != 2) return ToolError("dump", "needs DOC.jqa (jqtool dump --help)");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return ToolError("dump", "cannot read %s", argv[1]);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteView doc(bytes.data(), bytes.size());

    int32_t first = 0, count = 0;
    if (!doc.I32(0, &first) || !doc.I32(4, &count)) return ToolError("dump", "%s: shorter than a header", argv[1]);
    std::string title;
    for (size_t k = 8; k < 88; k++) {
        uint8_t c;
        if (!doc.U8(k, &c) || c == 0) break;
        title += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    std::printf("header: first word %d, %d page%s, title \"%s\"\n", first, count, count == 1 ? "" : "s", title.c_str());

    // The table has no count of its own: list as many entries as the header says, as far as they go.
    std::vector<std::pair<int32_t, int32_t>> table;
    for (int64_t k = 0; k < count; k++) {
        int32_t number, record;
        if (!doc.I32(88 + 8 * k, &number) || !doc.I32(92 + 8 * k, &record)) {
            std::printf("page table: ends with the document after %lld entries\n", static_cast<long long>(k));
            break;
        }
        table.emplace_back(number, record);
    }
    std::printf("page table:");
    for (auto& [number, record] : table) std::printf(" %d@%d", number, record);
    std::printf("\n");

    for (auto& [number, record] : table) {
        std::printf("\npage %d, record at %d\n", number, record);
        int32_t text;
        if (record < 0 || !doc.I32(static_cast<size_t>(record), &text)) {
            std::printf("  record outside the document\n");
            continue;
        }
        Text(doc, text);
        size_t at = static_cast<size_t>(record) + 4;
        bool ended = false;
        for (int32_t v; doc.I32(at, &v);) {
            if (v == -1) {
                ended = true;
                at += 4;
                break;
            }
            int32_t x = 0, y = 0, keyed = 0;
            if (!doc.I32(at + 13, &x) || !doc.I32(at + 17, &y) || !doc.I32(at + 21, &keyed)) break;
            std::printf("  picture %-12s x %d, y %d (page row %d)%s\n", Name(doc, at).c_str(), x, y, y - 35,
                        keyed ? ", keyed" : "");
            at += 25;
        }
        if (!ended) {
            std::printf("  (picture list without its end)\n");
            continue;
        }
        ended = false;
        for (int32_t x1; doc.I32(at, &x1);) {
            if (x1 == -1) {
                ended = true;
                break;
            }
            int32_t y1 = 0, x2 = 0, y2 = 0, page = 0;
            if (!doc.I32(at + 4, &y1) || !doc.I32(at + 8, &x2) || !doc.I32(at + 12, &y2) || !doc.I32(at + 16, &page) ||
                !doc.Has(at, 33))
                break;
            std::string name = Name(doc, at + 20);
            std::printf("  link (%d, %d)-(%d, %d) (page rows %d to %d) -> ", x1, y1, x2, y2, y1 - 39, y2 - 41);
            if (page == 0)
                std::printf("music %s\n", name.c_str());
            else
                std::printf("%s page %d\n", name.c_str(), page);
            at += 33;
        }
        if (!ended) std::printf("  (link list without its end)\n");
    }
    return 0;
}
