/*
 * Formats a diagnostic as one line of text, and tells errors from warnings in a list.
 */
#include "tools/project/diagnostic.h"

std::string FormatDiagnostic(const Diagnostic& d) {
    std::string out = d.file;
    if (!out.empty() && d.line > 0) out += ":" + std::to_string(d.line);
    if (!out.empty() && d.line > 0 && d.column > 0) out += ":" + std::to_string(d.column);
    if (!out.empty()) out += ": ";
    if (d.warning) out += "warning: ";
    return out + d.message;
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& d : diagnostics)
        if (!d.warning) return true;
    return false;
}
