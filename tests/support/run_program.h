// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a built program as a test would from a shell, and keeps what it printed.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A death test's pattern for standard error when the program ended with status 1 for a file it
// could not open: the machine's two lines and nothing else (the program itself is silent).
constexpr const char* kOnlyTheFailedOpenReport =
    "^machine: the program ended with status 1; it could not open [^\n]+\nmachine: it looked in [^\n]+\n$";

struct RunResult {
    int status = -1;   // the exit status, 128 + the signal when one ended it
    std::string out;   // standard output
    std::string err;
};

// Runs `program` with `args` in `dir`: the variables named in `unset` removed, then those of
// `env` set; waits for it. Its output goes to `outPath` and `errPath`, which stay, or to
// temporary files when they are empty.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                     const std::vector<std::string>& unset, const std::map<std::string, std::string>& env,
                     const std::string& outPath = "", const std::string& errPath = "");

// The first of the names that is an executable file on PATH, or "".
std::string FindProgram(std::initializer_list<const char*> names);

}  // namespace testsupport
