// SPDX-License-Identifier: GPL-2.0-or-later
// Running jqtool commands in-process from tests, in a scratch folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"

using Command = int (*)(int, char**);

// Runs a command with argv[0] = name and the given arguments; *err gets what it wrote to stderr.
inline int RunTool(Command command, const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<std::string> storage = args;
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    std::fflush(stdout);
    int rc = command(int(storage.size()), argv.data());
    std::string captured = testing::internal::GetCapturedStderr();
    if (err) *err = captured;
    return rc;
}

using testsupport::ScratchFolder;

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One line ending in a newline, naming the command.
inline bool IsOneErrorLine(const std::string& err, const std::string& command) {
    return !err.empty() && err.back() == '\n' && err.find('\n') == err.size() - 1 &&
           err.find("jqtool " + command + ": ") == 0;
}
