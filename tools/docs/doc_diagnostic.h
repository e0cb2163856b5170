// One message of jqtool's compilers (documents, and the project build around them) about a place
// in a source, printed as FILE:LINE:COLUMN: error|warning: message.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct DocDiagnostic {
    enum Severity { WARNING, ERROR };
    Severity severity = ERROR;
    std::string file;      // as it was opened; empty: about no file (the project as a whole)
    int line = 0;          // from 1; 0: about the file as a whole
    int column = 0;        // from 1, in characters of the line; 0: about the line as a whole
    std::string message;   // the offending text quoted in it
};

// "FILE:LINE:COLUMN: error: message"; LINE and COLUMN are left out when 0, FILE when empty.
// Controls and broken UTF-8 in FILE and message are shown as \xNN, and a message is cut after
// kMostMessageBytes.
constexpr size_t kMostMessageBytes = 4096;
std::string FormatDiagnostic(const DocDiagnostic& diagnostic);

int ErrorCount(const std::vector<DocDiagnostic>& diagnostics);
