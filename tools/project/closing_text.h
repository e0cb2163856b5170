// SPDX-License-Identifier: GPL-2.0-or-later
// The closing text the reader prints at the end ("oskel.txt"), from its UTF-8 source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/docs/doc_diagnostic.h"

struct ClosingTextOptions {
    std::string codepage;         // the issue's; the text is written in the text screen's for it
    bool transliterate = false;   // letters that code page lacks as their stand-ins, with a warning
    std::string transliterateOption;   // how to turn that on, for the errors without it
};

// `text` (read from `path`) in the text screen's code page for the issue (TextScreenCodePage),
// ended by the zero byte the reader prints up to. False with one diagnostic per character the
// code page lacks, per zero byte and per piece of invalid UTF-8, each at its line and column.
bool EncodeClosingText(const std::string& path, const std::string& text, const ClosingTextOptions& options,
                       std::vector<uint8_t>* out, std::vector<DocDiagnostic>* diagnostics);
