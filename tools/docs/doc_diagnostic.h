// SPDX-License-Identifier: GPL-2.0-or-later
// One message of jqtool's compilers (documents, and the project build around them) about a place
// in a source, printed as FILE:LINE:COLUMN: error|warning: message.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct DocDiagnostic {
    enum Severity { WARNING, ERROR };
    DocDiagnostic(Severity severity = ERROR, std::string file = {}, int line = 0, int column = 0,
                  std::string message = {}, std::string kind = {})
        : severity(severity), file(std::move(file)), line(line), column(column), message(std::move(message)),
          kind(std::move(kind)) {}
    Severity severity = ERROR;
    std::string file;      // as it was opened; empty: about no file (the project as a whole)
    int line = 0;          // from 1; 0: about the file as a whole
    int column = 0;        // from 1, in characters of the line; 0: about the line as a whole
    std::string message;   // the offending text quoted in it
    // A warning's kind ("covers-text"), by which an issue project's manifest accepts it; empty
    // for errors.
    std::string kind;
};

// "FILE:LINE:COLUMN: error: message", a warning with its kind after it ("... [covers-text]");
// LINE and COLUMN are left out when 0, FILE when empty. Controls and broken UTF-8 in FILE and
// message are shown as \xNN, and a message is cut after kMostMessageBytes.
constexpr size_t kMostMessageBytes = 4096;
std::string FormatDiagnostic(const DocDiagnostic& diagnostic);

int ErrorCount(const std::vector<DocDiagnostic>& diagnostics);

// Every kind of warning jqtool's compilers, the project build and the check give.
const std::vector<std::string>& WarningKinds();
