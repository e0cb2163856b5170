// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool dump: a readable listing of a ".jqa" document (tools/docs/dump.h). A damaged document
// is listed as far as its bytes go; bytes the reader could not open as a document at all are
// refused.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/issue_source.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"
#include "tools/docs/dump.h"
#include "tools/io/tool_files.h"

namespace {

// Reads the arguments, fetches the document's bytes from a file or out of an issue, and prints
// their listing. The bytes must pass IsDocument before a code page is loaded or anything is
// listed. The code page is settled in steps, each tried only while codepage is still empty: the
// option, the issue's entry, then the document's mark. origin is set along with it, so the listing
// can say where the name came from.
const char kUsage[] =
    "usage: jqtool dump DOC.jqa [--codepage CP]\n"
    "       jqtool dump SOURCE DOC [--codepage CP]\n"
    "Lists a document: header, page table, and per page its text codes, pictures and links.\n"
    "SOURCE is an archive or a folder of loose files that holds DOC. Characters above 127 are\n"
    "shown in the code page --codepage names, else the issue's codepage.txt (with SOURCE), else the\n"
    "one jqtool marked the document with; without any, as \\xNN. Bytes that are not a document\n"
    "(no header, a page count outside 1 to 999, no page 1) are refused with status 1.\n";

}  // namespace

// Each failure returns through ToolError at once, so nothing is listed unless the arguments, the
// input and the code page have all been accepted.
int CmdDump(int argc, char** argv) {
    std::vector<std::string> files;
    std::string codepage, origin;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--codepage") {
            // The next argument is taken as the name whatever it looks like, even "--help". If the
            // option is repeated, the last one counts.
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
    // The document is the last argument in both forms; with two, files[0] is the source.
    std::string name = files.back(), error;
    if (files.size() == 2) {
        IssueSource source;
        if (!source.Open(files[0], &error)) return ToolError("dump", "%s", error.c_str());
        if (source.Fetch(name, &bytes, &error) != IssueSource::FOUND)
            return ToolError("dump", "%s does not hold %s%s", files[0].c_str(), name.c_str(),
                             error.empty() ? "" : (" (" + error + ")").c_str());
        // The bound of a document file holds for one an issue holds as well.
        if (bytes.size() > kDocumentInput.most)
            return ToolError("dump", "%s: %s: %zu bytes, more than the %llu bytes %s may have", files[0].c_str(),
                             name.c_str(), bytes.size(), static_cast<unsigned long long>(kDocumentInput.most),
                             kDocumentInput.name);
        std::vector<uint8_t> entry;
        std::string ignored;
        // With --codepage given, the issue's entry is not even fetched. An issue without the entry
        // is fine, but one that cannot be parsed ends the command.
        if (codepage.empty() && source.Fetch(CODEPAGE_ENTRY, &entry, &ignored) == IssueSource::FOUND) {
            if (!ParseCodePageEntry(entry, &codepage, &error))
                return ToolError("dump", "%s: %s", CODEPAGE_ENTRY, error.c_str());
            origin = CODEPAGE_ENTRY;
        }
        // Extended only after the fetch, which needs the bare resource name; from here on name
        // serves the messages and the listing's first line.
        name = files[0] + ": " + name;
    } else if (!ReadInput(name, kDocumentInput, &bytes, &error)) {
        return ToolError("dump", "cannot read %s: %s", name.c_str(), error.c_str());
    }
    ByteView doc(bytes.data(), bytes.size());
    if (!IsDocument(doc, &error)) return ToolError("dump", "%s: not a document: %s", name.c_str(), error.c_str());
    std::string mark;
    // ReadCodePageMark's result matters only when neither the option nor the issue gave a name.
    if (codepage.empty() && ReadCodePageMark(bytes.data(), bytes.size(), &mark)) {
        codepage = mark;
        origin = "the document's mark";
    }
    // characters keeps a pointer to page, so page has to live until DumpDocument returns.
    CodePage page;
    DumpCodePage characters;
    if (!codepage.empty()) {
        if (!page.Load(codepage, &error)) return ToolError("dump", "%s", error.c_str());
        characters = DumpCodePage{&page, origin};
    }

    std::string listing;
    bool whole = DumpDocument(doc, name, characters, &listing);
    // A cut listing is printed as well, and flushed before the error is reported, so the output
    // comes ahead of the message.
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    std::fflush(stdout);
    if (!whole) return ToolError("dump", "%s: the listing passed %zu bytes and was cut", name.c_str(), DUMP_MOST_BYTES);
    return 0;
}
