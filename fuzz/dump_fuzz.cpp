// SPDX-License-Identifier: GPL-2.0-or-later
// The listing of jqtool dump: bounded, and printable text line by line, whatever the document.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/docs/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // dump refuses what IsDocument refuses; the listing takes any bytes all the same.
    std::string why;
    IsDocument(ByteView(data, size), &why);
    std::string listing;
    DumpDocument(ByteView(data, size), "doc.jqa", DumpCodePage(), &listing);
    if (listing.size() > DUMP_MOST_BYTES + 1024 || listing.empty() || listing.back() != '\n') __builtin_trap();
    for (unsigned char c : listing)
        if ((c < 0x20 && c != '\n') || c >= 0x7F) __builtin_trap();
    return 0;
}
