// SPDX-License-Identifier: GPL-2.0-or-later
// The issue linter on an archive made of the input: every problem is one line of printable text,
// whatever names, titles and bytes the issue holds.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::WriteFile("issue.dat", data, size)) return 0;
    IssueSource source;
    std::string error;
    if (!source.Open(fuzz::Path("issue.dat"), &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    CheckReport report = CheckIssue(source);
    if (report.problems.size() > CHECK_MOST_PROBLEMS) __builtin_trap();
    if (size_t(report.errors + report.warnings) != report.problems.size() + report.unlisted) __builtin_trap();
    for (const CheckProblem& problem : report.problems) {
        const std::string line = FormatProblem(problem);
        if (problem.text.empty()) __builtin_trap();
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F) __builtin_trap();   // no terminal escape reaches the listing
    }
    return 0;
}
