// jqtool dump: a readable listing of a ".jqa" document (tools/docs/dump.h).
#include <cstdio>
#include <string>
#include <vector>

#include "format/document.h"
#include "tools/commands.h"
#include "tools/docs/dump.h"
#include "tools/io/tool_files.h"

int CmdDump(int argc, char** argv) {
    if (argc != 2) return ToolError("dump", "needs DOC.jqa (jqtool dump --help)");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(argv[1], kDocumentInput, &bytes, &why)) return ToolError("dump", "cannot read %s: %s", argv[1], why.c_str());
    ByteView doc(bytes.data(), bytes.size());
    if (!doc.Has(0, DOC_TITLE_AT)) return ToolError("dump", "%s: shorter than a header", argv[1]);
    std::string listing;
    bool whole = DumpDocument(doc, argv[1], &listing);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    std::fflush(stdout);
    if (!whole) return ToolError("dump", "%s: the listing passed %zu bytes and was cut", argv[1], DUMP_MOST_BYTES);
    return 0;
}
