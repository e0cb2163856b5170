// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool doc: compile a document source into a ".jqa".
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/commands.h"
#include "tools/docs/doc_compiler.h"
#include "tools/io/tool_files.h"

int CmdDoc(int argc, char** argv) {
    DocCompileOptions options;
    std::string files[2];
    int fileCount = 0;
    for (int i = 1; i < argc; i++) {
        // Points at the option field that the next argument fills, or is null when this argument
        // is not one of the three that take a value.
        std::string* option = std::strcmp(argv[i], "--fonts") == 0      ? &options.fontsDir
                              : std::strcmp(argv[i], "--pictures") == 0 ? &options.picturesDir
                              : std::strcmp(argv[i], "--codepage") == 0 ? &options.codepage
                                                                        : nullptr;
        if (option) {
            if (i + 1 >= argc) return ToolError("doc", "%s needs a value", argv[i]);
            *option = argv[++i];
        } else if (std::strcmp(argv[i], "--transliterate") == 0) {
            options.transliterate = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            // A lone "-" does not come here: it has no second character, so it counts as a file
            // name.
            return ToolError("doc", "unknown option %s", argv[i]);
        } else if (fileCount < 2) {
            files[fileCount++] = argv[i];
        } else {
            return ToolError("doc", "too many arguments (jqtool doc --help)");
        }
    }
    if (fileCount != 2) return ToolError("doc", "needs SOURCE and OUT.jqa (jqtool doc --help)");
    // The part after the last slash: "out/intro.jqa" gives "intro.jqa". Without a slash rfind
    // gives npos, and npos + 1 wraps to 0, which keeps the whole name. The compiler needs it to
    // tell links to this document from links to others.
    options.name = files[1].substr(files[1].rfind('/') + 1);

    DocCompileResult result;
    CompileDocumentFile(files[0], options, &result);
    // Another document's anchors are known only to a build of the whole issue.
    for (const AnchorLink& link : result.anchorLinks)
        result.diagnostics.push_back(DocDiagnostic{DocDiagnostic::ERROR, files[0], link.line, link.column,
                                                   "the link to " + link.document + "#" + link.anchor +
                                                       ": another document's anchors are known only to jqtool build"});
    // Printed after the anchor links have been added above, so those count in Errors() as well.
    for (const DocDiagnostic& d : result.diagnostics) std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
    // One error is enough to leave the output file untouched; warnings alone let the document be
    // written.
    if (int errors = result.Errors()) {
        std::fprintf(stderr, "jqtool doc: %s: %d error%s; %s not written\n", files[0].c_str(), errors,
                     errors == 1 ? "" : "s", files[1].c_str());
        return 1;
    }
    std::string why;
    if (!WriteOutput(files[1], result.document, &why))
        return ToolError("doc", "cannot write %s: %s", files[1].c_str(), why.c_str());
    // Reached with a complete document on disk; the code page shown is the one the compiler
    // settled on, be it from the option, the source's header or the default.
    std::printf("%s: %d page%s, %zu bytes, code page %s\n", files[1].c_str(), result.pages,
                result.pages == 1 ? "" : "s", result.document.size(), result.codepage.c_str());
    return 0;
}
