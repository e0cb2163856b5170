// jqtool check: the issue linter. Problems go to standard output, one line each; the command
// then ends with status 1 and a count on standard error.
#include <cstdio>
#include <string>

#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"
#include "tools/commands.h"

int CmdCheck(int argc, char** argv) {
    if (argc != 2) return ToolError("check", "needs SOURCE, an archive or a folder of loose files (jqtool check --help)");
    IssueSource source;
    std::string error;
    if (!source.Open(argv[1], &error)) return ToolError("check", "%s", error.c_str());
    CheckReport report = CheckIssue(source);
    for (const std::string& line : report.problems) std::printf("%s\n", line.c_str());
    if (report.unlisted) std::printf("(%zu more problems not listed)\n", report.unlisted);
    std::fflush(stdout);
    const size_t problems = report.problems.size() + report.unlisted;
    if (problems) return ToolError("check", "%s: %zu problem%s", argv[1], problems, problems == 1 ? "" : "s");
    std::printf("%s: clean (%d documents, %d pages)\n", argv[1], report.documents, report.pages);
    return 0;
}
