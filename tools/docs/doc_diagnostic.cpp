// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/docs/doc_diagnostic.h"

#include <climits>

#include "machine/host_text.h"

// The file and the message may carry text from outside (a file's name, a manifest's key, a
// warning kept in a work folder): nothing in them may steer the terminal.
std::string FormatDiagnostic(const DocDiagnostic& d) {
    std::string out = HostQuoted(d.file, PATH_MAX);
    if (!out.empty() && d.line > 0) out += ":" + std::to_string(d.line);
    if (!out.empty() && d.line > 0 && d.column > 0) out += ":" + std::to_string(d.column);
    if (!out.empty()) out += ": ";
    out += (d.severity == DocDiagnostic::ERROR ? "error: " : "warning: ") + HostQuoted(d.message, kMostMessageBytes);
    return d.kind.empty() ? out : out + " [" + d.kind + "]";
}

const std::vector<std::string>& WarningKinds() {
    static const std::vector<std::string> kinds = {
        // documents
        "covers-text", "empty-page", "transliterated",
        // fonts, in a project build
        "cut-glyph", "missing-glyph", "font-note",
        // the check of the archive
        "unused", "unreached", "no-key", "name-cut", "codepage", "closing-text", "page-table", "font-cells", "archive",
        "web-settings"};
    return kinds;
}

int ErrorCount(const std::vector<DocDiagnostic>& diagnostics) {
    int errors = 0;
    for (const DocDiagnostic& d : diagnostics) errors += d.severity == DocDiagnostic::ERROR;
    return errors;
}
