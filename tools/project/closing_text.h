// SPDX-License-Identifier: GPL-2.0-or-later
// The closing text the reader prints at the end ("oskel.txt"), from its UTF-8 source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/docs/doc_diagnostic.h"

// The text screen shows code page 437 whatever the code page.
constexpr const char* TEXT_SCREEN_CODEPAGE = "437";

// `text` (read from `path`) in the text screen's code page, ended by the zero byte the reader
// prints up to. False with one diagnostic per character the code page lacks, per zero byte and
// per piece of invalid UTF-8, each at its line and column.
bool EncodeClosingText(const std::string& path, const std::string& text, std::vector<uint8_t>* out,
                       std::vector<DocDiagnostic>* diagnostics);
