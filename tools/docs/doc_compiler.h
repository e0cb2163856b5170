// SPDX-License-Identifier: GPL-2.0-or-later
// The document compiler behind `jqtool doc`: a hand-written UTF-8 source (its format is in README.md)
// laid out with the fonts' real widths into the bytes of a ".jqa" document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/docs/doc_diagnostic.h"

struct DocCompileOptions {
    std::string fontsDir;      // empty: the source's `fonts:` line, else the source's folder
    std::string picturesDir;   // empty: the source's `pictures:` line, else the source's folder
    std::string codepage;      // empty: the source's `codepage:` line, else 437
    std::string name;          // the document's own resource name, for links to "#ANCHOR"
    // A character the code page lacks is written as its stand-in ('-' for '–'), with a warning;
    // otherwise it is an error that names the stand-in and `transliterateOption`, the way to turn
    // this on (empty: "--transliterate").
    bool transliterate = false;
    std::string transliterateOption;
    // Where the pictures are made from, when picturesDir holds what a build made of them: a
    // picture it lacks is named as the maker would make it there (NAME.png or NAME.btm), and one
    // whose source was refused (said already) is passed over.
    std::string pictureSources;
    std::set<std::string> refusedPictures;   // resource names in lower case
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

// After this many errors the compiler stops reading the file.
constexpr int DOC_MOST_ERRORS = 20;

// A link to an anchor of another document: only a build of all documents knows its page, so the
// link records hold page 1 until SetLinkPage puts the anchor's page at each offset.
struct AnchorLink {
    std::string document;        // the target as written
    std::string anchor;
    int line = 0, column = 0;    // of the link in the source, from 1
    std::vector<size_t> offsets; // of the records' page fields in the document's bytes
};

struct DocCompileResult {
    std::vector<uint8_t> document;   // empty when there was an error
    std::vector<PlacedChar> chars;
    int32_t pages = 0;
    std::string codepage;            // the code page the text is written in
    std::vector<DocDiagnostic> diagnostics;   // errors and warnings, in the order found
    // Per page (index page - 1), the source line of each picture and link record, in the
    // document's order: for messages about them that name the source.
    std::vector<std::vector<int>> pictureLines, linkLines;
    std::map<std::string, int32_t> anchors;   // each `@anchor` and the page it lands on
    std::vector<AnchorLink> anchorLinks;      // links to other documents' anchors
    int fontsUsed = 1;                        // bit f - 1: the layout read font f's widths (1: the title's)

    int Errors() const { return ErrorCount(diagnostics); }
};

// Compiles `text` as if read from `path` (messages and relative folders use it). True when no
// error was found; the document and every diagnostic are in *out either way.
bool CompileDocumentText(const std::string& path, const std::string& text, const DocCompileOptions& options,
                         DocCompileResult* out);
bool CompileDocumentFile(const std::string& path, const DocCompileOptions& options, DocCompileResult* out);

// What to say after "no '@anchor NAME'" of a document with `anchors`: the nearest of them,
// else which there are (or that there are none).
std::string AnchorHint(const std::string& anchor, const std::map<std::string, int32_t>& anchors);

// Writes `page` into the link record page field at `offset` of a compiled document.
void SetLinkPage(std::vector<uint8_t>* document, size_t offset, int32_t page);
