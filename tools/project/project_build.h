// SPDX-License-Identifier: GPL-2.0-or-later
// `jqtool build`: an issue project turned into its archive. Every source is converted or compiled
// (pictures, fonts, documents with their anchors, the closing text), packed with the music and
// the code page's name, and checked as the reader would use it; only what changed since the last
// build is done again (the work folder keeps what it made). OUT is written only when nothing
// failed.
#pragma once
#include <string>
#include <vector>

#include "tools/docs/doc_diagnostic.h"

struct BuildOptions {
    std::string project;   // the project folder
    std::string out;       // empty: PROJECT/jq_ruvo.dat
    std::string work;      // empty: work/ beside OUT
    bool fast = false;     // entries packed with LZO1X-1, for drafts; else LZO1X-999
    bool progress = false; // a line a second on standard output while a long build works
};

struct BuiltDocument {
    std::string name;      // "help.jqa"
    std::string source;    // the .txt it was compiled from
};

struct BuildResult {
    bool ok = false;
    std::vector<DocDiagnostic> diagnostics;   // errors and warnings, in the order of the steps
    std::vector<DocDiagnostic> accepted;      // the warnings the manifest accepts, not in diagnostics
    std::string out, work;                 // as used
    bool written = false;                  // OUT was written (false: it was up to date, or failed)
    std::vector<std::string> remade;       // what was made anew: "n_panel.btm", "font1", "help.jqa" ...
    std::vector<BuiltDocument> documents;
    std::string codepage;                  // the manifest's
    int entries = 0;                       // in the archive
};

BuildResult BuildProject(const BuildOptions& options);

// OUT and the work folder that options name, filled in where they are left empty.
void BuildPaths(const BuildOptions& options, std::string* out, std::string* work);
