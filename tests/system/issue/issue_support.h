// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the sample issue's tests: running the tools and the reader, reading PNG files and
// the documents of the archive.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace issue {

using testsupport::RunResult;

// Runs a program with arguments in `dir`, with extra environment settings; waits for it.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir = ".",
               const std::map<std::string, std::string>& env = {});


// An RGBA picture read from a PNG file.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool Load(const std::string& path);
    const uint8_t* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
};

// The bytes of one archive entry, as `jqtool unpack` writes it; empty when the archive lacks it.
std::vector<uint8_t> Entry(const std::string& name);

// The entry names `jqtool list` prints for the sample issue.
std::vector<std::string> ListedNames();

struct DocLink {
    int32_t x1, y1, x2, y2;   // screen coordinates
    int32_t page;             // 0: a music link
    std::string name;
};

struct DocPage {
    int32_t number;
    std::vector<DocLink> links;
};

struct Document {
    std::string title;
    std::vector<DocPage> pages;   // in page-table order
    const DocPage* Page(int number) const;
};

// Parses a document's header, page table and link lists; false when a record lies outside it.
bool ParseDocument(const std::vector<uint8_t>& bytes, Document* doc);

}  // namespace issue
