// SPDX-License-Identifier: GPL-2.0-or-later
// An issue project's manifest, "issue.txt" in the project folder: the code page, the recipes of
// the five fonts, and where the sources lie when not in the default folders. Its format is in
// docs/PROJECTS.md.
#pragma once
#include <string>
#include <vector>

#include "format/font_cells.h"
#include "tools/pictures/font_builder.h"
#include "tools/pictures/picture_convert.h"
#include "tools/docs/doc_diagnostic.h"
#include "tools/export/web_settings.h"

constexpr const char* MANIFEST_NAME = "issue.txt";

// A warning the maker has accepted: it is counted, not shown. `accept: KIND PLACE`, where PLACE
// is a file or folder of the project ("docs/help.txt", "docs", "." for all of it) or FILE:LINE.
struct AcceptedWarning {
    std::string kind, place;   // the place relative to the project folder, as written
    int line = 0;              // of the place; 0: any
    int manifestLine = 0;
};

struct ProjectManifest {
    std::string path;                 // the manifest file
    std::string codepage = "437";     // as written, for codepage.txt
    FontRecipe fonts[FONT_COUNT];     // sources found, options read, code page set
    std::string fontRecipes[FONT_COUNT];   // each recipe as written (its source and options)
    int fontLines[FONT_COUNT] = {};
    std::string docs, pictures, music, closing;   // folders and the closing text's file
    PictureOptions pictureOptions;    // how PNG pictures are converted
    std::string pictureRecipe;        // those options as written
    bool transliterate = false;       // letters the code page lacks written as their stand-ins
    std::vector<AcceptedWarning> accepted;
    // The web edition's settings: `language:` and the `web-*` keys, as web.txt holds them
    // ("language", "title", "previous", ...), in the manifest's order.
    std::vector<std::pair<std::string, std::string>> web;
};

// How a maker turns transliteration on, for the messages that name it.
constexpr const char* TRANSLITERATE_OPTION = "'transliterate: yes' in issue.txt";

// Reads DIR/issue.txt; `work` is the build's own folder, which `$WORK` in a path names. False
// with the problems in *diagnostics (the manifest's lines and columns).
bool ReadManifest(const std::string& dir, const std::string& work, ProjectManifest* out,
                  std::vector<DocDiagnostic>* diagnostics);

// A font file: a path relative to the project folder, or a bare file name found in the
// project's folder or its fonts/, else in the system's font folders. Empty when none holds it.
std::string FindFontFile(const std::string& dir, const std::string& source);
