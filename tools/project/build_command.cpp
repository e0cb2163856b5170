// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool build: an issue project into its archive.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/host_text.h"
#include "tools/commands.h"
#include "tools/project/manifest.h"
#include "tools/project/project_build.h"

// Turns the command line into BuildOptions, runs BuildProject once and reports its BuildResult.
// Options may stand before, between or after the one or two positionals: the project folder, then
// the output. Diagnostics go to stderr first, then comes one closing message for a failed, an
// up-to-date or a written build. Wrong arguments end the command before BuildProject is called.
int CmdBuild(int argc, char** argv) {
    BuildOptions options;
    options.progress = isatty(1) != 0;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--work") == 0) {
            if (i + 1 >= argc) return ToolError("build", "--work needs a folder");
            options.work = argv[++i];
        } else if (std::strcmp(argv[i], "--fast") == 0) {
            options.fast = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            // A lone "-" has no second character, so it passes this test and counts as a
            // positional.
            return ToolError("build", "unknown option %s (jqtool build --help)", argv[i]);
        } else if (count < 2) {
            positional[count++] = argv[i];
        } else {
            return ToolError("build", "too many arguments (jqtool build --help)");
        }
    }
    if (count < 1) return ToolError("build", "needs the project folder (jqtool build --help)");
    options.project = positional[0];
    // Empty when only the project folder was given; the messages below name result.out, not this.
    options.out = positional[1];

    BuildResult result = BuildProject(options);
    // Accepted warnings start the count and shown ones add to it: 2 accepted and 1 shown give "3
    // warnings, 2 of them accepted in" and the manifest's name.
    int errors = 0, warnings = static_cast<int>(result.accepted.size());
    for (const DocDiagnostic& d : result.diagnostics) {
        std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
        (d.severity == DocDiagnostic::ERROR ? errors : warnings)++;
    }
    // Accepted warnings are not shown, but counted.
    std::string counted;
    if (warnings > 0) {
        counted = std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s");
        if (!result.accepted.empty())
            counted += ", " + std::to_string(result.accepted.size()) + " of them accepted in " + MANIFEST_NAME;
    }
    if (!result.ok)
        return ToolError("build", "%d error%s%s; %s not written", errors, errors == 1 ? "" : "s",
                         counted.empty() ? "" : (" and " + counted).c_str(), HostQuoted(result.out, PATH_MAX).c_str());
    if (!result.written) {
        std::printf("%s: up to date (%d entries%s)\n", HostQuoted(result.out, PATH_MAX).c_str(), result.entries,
                    counted.empty() ? "" : ("; " + counted).c_str());
        return 0;
    }
    // A first build of a large project makes thousands: the first few name the rest.
    constexpr size_t kNamed = 20;
    std::string remade;
    for (size_t k = 0; k < result.remade.size() && k < kNamed; k++) remade += (k ? " " : "") + result.remade[k];
    if (result.remade.size() > kNamed) {
        // Formatted, not joined: the compiler would keep " more" as bytes lintian takes for a word.
        char rest[48];
        // With 23 outputs remade, 20 are named and this adds " and 3 more". A 64-bit count has at
        // most 20 digits, so 48 bytes hold the text.
        std::snprintf(rest, sizeof rest, " and %zu %s", result.remade.size() - kNamed, "more");
        remade += rest;
    }
    std::printf("%s: %d entries%s, checked %s; made anew: %s\n", HostQuoted(result.out, PATH_MAX).c_str(),
                result.entries, options.fast ? " packed fast" : "", counted.empty() ? "clean" : ("with " + counted).c_str(),
                remade.empty() ? "nothing but the archive" : remade.c_str());
    return 0;
}
