// The document compiler behind `jqtool doc`: a hand-written UTF-8 source (its format is in README.md)
// laid out with the fonts' real widths into the bytes of a ".jqa" document.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DocCompileOptions {
    std::string fontsDir;      // empty: the source's `fonts:` line, else the source's folder
    std::string picturesDir;   // empty: the source's `pictures:` line, else the source's folder
    std::string codepage;      // empty: the source's `codepage:` line, else 437
};

// Where the compiler put one character: page from 1, pen column and top row on the page.
struct PlacedChar {
    int32_t page;
    int32_t x;
    int32_t y;
    uint8_t code;
    int32_t font;   // 1 to 5
    int32_t link;   // links in source order from 0; -1 outside links
    int32_t line;   // the source line it was written on
};

// One message of the compiler, about a place in the source.
struct DocDiagnostic {
    enum Severity { WARNING, ERROR };
    Severity severity = ERROR;
    std::string file;
    int line = 0;     // from 1; 0: about the file as a whole
    int column = 0;   // from 1, in characters of the line; 0: about the line as a whole
    std::string message;   // the offending text quoted in it
};

// "FILE:LINE:COLUMN: error: message"; LINE and COLUMN are left out when 0.
std::string FormatDiagnostic(const DocDiagnostic& diagnostic);

// After this many errors the compiler stops reading the file.
constexpr int DOC_MOST_ERRORS = 20;

struct DocCompileResult {
    std::vector<uint8_t> document;   // empty when there was an error
    std::vector<PlacedChar> chars;
    int32_t pages = 0;
    std::string codepage;            // the code page the text is written in
    std::vector<DocDiagnostic> diagnostics;   // errors and warnings, in the order found
    // Per page (index page - 1), the source line of each picture and link record, in the
    // document's order: for messages about them that name the source.
    std::vector<std::vector<int>> pictureLines, linkLines;

    int Errors() const;
};

// Compiles `text` as if read from `path` (messages and relative folders use it). True when no
// error was found; the document and every diagnostic are in *out either way.
bool CompileDocumentText(const std::string& path, const std::string& text, const DocCompileOptions& options,
                         DocCompileResult* out);
bool CompileDocumentFile(const std::string& path, const DocCompileOptions& options, DocCompileResult* out);
