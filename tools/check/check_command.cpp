// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool check: the issue linter. Problems go to standard output, one line each, errors and
// warnings told apart; the command ends with status 1 when there is an error.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"
#include "tools/commands.h"

namespace {

// This text is the contract for the two severities. A new check has to choose Error or Warning by
// it, since one error alone turns the exit status to 1.
const char kUsage[] =
    "usage: jqtool check SOURCE\n"
    "Checks an issue (an archive, or a folder of loose files) as the reader would use it: the\n"
    "names the reader asks for by itself, every document a link or button reaches, each of their\n"
    "pages, pictures and links, the fonts, the tunes through the reader's own sound kit, the\n"
    "closing text, and the issue's code page (its entry codepage.txt, else 437) against the code\n"
    "page jqtool marked on the fonts and documents. One line per problem on standard output:\n"
    "  error: ...    the reader would misbehave: it ends with status 1 (a name it fetches is\n"
    "                missing or cannot be fetched), shows or plays nothing, or shows text,\n"
    "                pictures or links otherwise than made (cut off, lost, garbled letters,\n"
    "                links that cannot be clicked or lead nowhere)\n"
    "  warning: ...  the reader works, but something is wasted or unsure: entries nothing uses,\n"
    "                documents nothing reaches, bytes that are never read, names it cuts,\n"
    "                a keyed picture with no pixel of the key, a missing codepage.txt\n"
    "                where the text needs one\n"
    "A missing name is told with the entry it most likely misspells, when one is near.\n"
    "Positions are page coordinates: page columns 0 to 639 and page rows 0 to 319, as a source\n"
    "writes them. Status 1 when there is an error, else 0 (warnings are listed).\n";

}  // namespace

// Opens the source, lets CheckIssue gather the whole report, then prints it: the problem lines, a
// count of those left out, and one summary line. Nothing is printed while the checks still run.
int CmdCheck(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Exactly one operand is accepted. It sits in argv[1], so argc is 2.
    if (argc != 2) return ToolError("check", "needs SOURCE, an archive or a folder of loose files (jqtool check --help)");
    IssueSource source;
    std::string error;
    if (!source.Open(argv[1], &error)) return ToolError("check", "%s", error.c_str());
    // No source positions are handed over here, so the lines come out without a "FILE:LINE"
    // prefix.
    CheckReport report = CheckIssue(source);
    for (const CheckProblem& problem : report.problems) std::printf("%s\n", FormatProblem(problem).c_str());
    if (report.unlisted) std::printf("(%zu more problems not listed)\n", report.unlisted);
    // The list is pushed out before the summary, so the two keep their order even where ToolError
    // writes to another stream.
    std::fflush(stdout);
    // Gives "1 error", but "0 errors" and "2 errors": just the number 1 goes without the "s".
    auto count = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    // The counter decides, not the list, because errors past the listing limit are counted too.
    if (report.errors > 0)
        return ToolError("check", "%s: %s, %s", argv[1], count(report.errors, "error").c_str(),
                         count(report.warnings, "warning").c_str());
    // The strings made by count live until the whole printf call is done, so their c_str pointers
    // stay valid for it.
    std::printf("%s: %s (%d documents, %d pages, code page %s)\n", argv[1],
                report.warnings ? count(report.warnings, "warning").c_str() : "clean", report.documents, report.pages,
                report.codepage.c_str());
    return 0;
}
