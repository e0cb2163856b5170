// The closing text the reader prints at the end ("oskel.txt"), from its UTF-8 source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/project/diagnostic.h"

// `text` (read from `path`) in the code page, ended by the zero byte the reader prints up to.
// False with one diagnostic per character the code page lacks, per zero byte and per piece of
// invalid UTF-8, each at its line and column.
bool EncodeClosingText(const std::string& path, const std::string& text, const std::string& codepage,
                       std::vector<uint8_t>* out, std::vector<Diagnostic>* diagnostics);
