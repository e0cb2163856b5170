// What a project build says about its sources: one message, with the file, line and column it
// is about where they are known, printed as FILE:LINE:COLUMN: message.
#pragma once
#include <string>
#include <vector>

struct Diagnostic {
    std::string file;        // as the build opened it; empty for the project as a whole
    int line = 0;            // from 1; 0: the whole file
    int column = 0;          // from 1, in characters; 0: the whole line
    std::string message;
    bool warning = false;    // a warning does not stop the build
};

// "FILE:LINE:COLUMN: message", shorter where line or column are not known; "warning: " before
// the message of a warning.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

bool HasErrors(const std::vector<Diagnostic>& diagnostics);
