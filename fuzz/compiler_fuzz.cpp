// SPDX-License-Identifier: GPL-2.0-or-later
// The document compiler: a source text compiled with five fonts of different sizes and a folder
// of pictures; what it writes must be a document the reader can show as the compiler laid it out.
#include <filesystem>
#include <string>

#include "app/screen.h"
#include "format/document.h"
#include "format/font_cells.h"
#include "format/page_text.h"
#include "fuzz/fuzz_support.h"
#include "tools/docs/doc_compiler.h"

namespace {
DocCompileOptions g_options;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    // Fonts of 256, 96 and 1 widths, none at all, and 224 with some of 0.
    const int counts[5] = {256, 96, 1, 0, 224};
    std::filesystem::create_directories(fuzz::Path("fonts"));
    std::filesystem::create_directories(fuzz::Path("pictures"));
    for (int f = 0; f < 5; f++) {
        fuzz::Bytes widths;
        for (int k = 0; k < counts[f]; k++) widths.push_back(static_cast<uint8_t>(f == 4 && k % 7 == 3 ? 0 : 4 + (k + f) % 7));
        fuzz::WriteFile("fonts/" + std::string(FONT_WIDTH_NAMES[f]), widths);
    }
    fuzz::WriteFile("pictures/p1.btm", fuzz::BuildPicture(8, 8, 0x1234));
    fuzz::WriteFile("pictures/WIDE.btm", fuzz::BuildPicture(700, 2, 0x4321));
    fuzz::WriteFile("pictures/full.btm", fuzz::BuildPicture(640, 320, 0x1111));
    fuzz::WriteFile("pictures/hdr.btm", fuzz::BuildPicture(2, 2, 0).data(), 3);
    for (const char* name : {"a_screen", "a_keys", "a_arch", "a_flow", "a_mach", "a_thumb"})
        fuzz::WriteFile("pictures/" + std::string(name) + ".btm", fuzz::BuildPicture(30, 20, 0x2222));
    g_options.fontsDir = fuzz::Path("fonts");
    g_options.picturesDir = fuzz::Path("pictures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "doc.txt";
    DocCompileResult result;
    bool ok = CompileDocumentText(path, std::string(reinterpret_cast<const char*>(data), size), g_options, &result);
    // Each diagnostic is one line that names the source ("doc.txt:LINE:COLUMN: ..."); the errors
    // stop at their bound, and a document is written exactly when there is none.
    for (const DocDiagnostic& d : result.diagnostics) {
        const std::string line = FormatDiagnostic(d);
        if (line.rfind(path + ":", 0) != 0 || line.find('\n') != std::string::npos) __builtin_trap();
    }
    if (result.Errors() > DOC_MOST_ERRORS + 1 || ok != (result.Errors() == 0) || ok == result.document.empty())
        __builtin_trap();
    if (!ok) return 0;
    // Every character the compiler placed lies inside the page, on one of its 24 lines.
    for (const PlacedChar& c : result.chars)
        if (c.page < 1 || c.page > result.pages || c.x < TEXT_LEFT || c.x + GLYPH_WIDTH > PAGE_WIDTH ||
            c.y < TEXT_TOP || c.y + GLYPH_HEIGHT > PAGE_HEIGHT || c.font < 1 || c.font > FONT_COUNT)
            __builtin_trap();
    // The document holds every page, each found through its table, within the format's limits.
    ByteView doc(result.document.data(), result.document.size());
    int32_t count = 0;
    if (!doc.I32(DOC_PAGE_COUNT_AT, &count) || count != result.pages || count < 1 || count > DOC_MOST_PAGES)
        __builtin_trap();
    for (int32_t page = 1; page <= count; page++) {
        int32_t record = -1;
        if (!FindPageRecord(doc, page, &record)) __builtin_trap();
        PageRecords read;
        ReadPageRecords(doc, record, &read);
        if (!read.linksEnded || read.linkCount > size_t(DOC_LINKS) || read.pictureCount > size_t(DOC_PICTURES))
            __builtin_trap();
        int lines = 1;
        TextWalkEnd end = WalkPageText(doc, read.text, PAGE_TEXT_MOST_BYTES, [&](const TextCode& code, TextPen&) {
            if (code.kind == TEXT_LINE) lines++;
        });
        if (end != TEXT_ENDED || lines > DOC_PAGE_LINES) __builtin_trap();
    }
    return 0;
}
