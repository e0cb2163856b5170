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

struct ProjectManifest {
    std::string path;                 // the manifest file
    std::string codepage = "437";     // as written, for codepage.txt
    FontRecipe fonts[FONT_COUNT];     // sources found, options read, code page set
    std::string fontRecipes[FONT_COUNT];   // each recipe as written (its source and options)
    int fontLines[FONT_COUNT] = {};
    std::string docs, pictures, music, closing;   // folders and the closing text's file
    PictureOptions pictureOptions;    // how PNG pictures are converted
    std::string pictureRecipe;        // those options as written
    // The web edition's settings: `language:` and the `web-*` keys, as web.txt holds them
    // ("language", "title", "previous", ...), in the manifest's order.
    std::vector<std::pair<std::string, std::string>> web;
};

// Reads DIR/issue.txt; `work` is the build's own folder, which `$WORK` in a path names. False
// with the problems in *diagnostics (the manifest's lines and columns).
bool ReadManifest(const std::string& dir, const std::string& work, ProjectManifest* out,
                  std::vector<DocDiagnostic>* diagnostics);

// A font file: a path relative to the project folder, or a bare file name found in the
// project's folder or its fonts/, else in the system's font folders. Empty when none holds it.
std::string FindFontFile(const std::string& dir, const std::string& source);
