// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/docs/doc_diagnostic.h"

std::string FormatDiagnostic(const DocDiagnostic& d) {
    std::string out = d.file;
    if (!out.empty() && d.line > 0) out += ":" + std::to_string(d.line);
    if (!out.empty() && d.line > 0 && d.column > 0) out += ":" + std::to_string(d.column);
    if (!out.empty()) out += ": ";
    return out + (d.severity == DocDiagnostic::ERROR ? "error: " : "warning: ") + d.message;
}

int ErrorCount(const std::vector<DocDiagnostic>& diagnostics) {
    int errors = 0;
    for (const DocDiagnostic& d : diagnostics) errors += d.severity == DocDiagnostic::ERROR;
    return errors;
}
