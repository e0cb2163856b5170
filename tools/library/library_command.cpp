// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool library: a list of issues as one static site (tools/library/library.h).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/export/search_index.h"
#include "tools/library/library.h"

// Turns the command line into LibraryOptions and hands them to BuildLibrary, whose status becomes
// the command's own. Options and the two positional arguments, LIST and DIR, may come in any
// order, since positionals are collected first and counted after the loop. The Pagefind program is
// looked up last, once it is known whether --no-search was given.
int CmdLibrary(int argc, char** argv) {
    LibraryOptions options;
    std::vector<std::string> positional;
    std::string pagefind;
    bool search = true;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--work") == 0) {
            if (i + 1 >= argc) return ToolError("library", "--work needs a folder");
            options.work = argv[++i];
        } else if (std::strcmp(argv[i], "--live") == 0) {
            if (i + 1 >= argc) return ToolError("library", "--live needs the web build's site (build-web/site)");
            options.live = argv[++i];
        } else if (std::strcmp(argv[i], "--pagefind") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return ToolError("library", "--pagefind needs the Pagefind program");
            pagefind = argv[++i];
        } else if (std::strcmp(argv[i], "--no-search") == 0) {
            search = false;
        } else if (std::strcmp(argv[i], "--audio-seconds") == 0) {
            char* end = nullptr;
            // The comma expression stores the number first, then checks that nothing follows it.
            // The range test is negated so that "nan", which strtod accepts, fails as well.
            if (i + 1 >= argc || (options.audioSeconds = std::strtod(argv[++i], &end), *end != 0) ||
                !(options.audioSeconds >= 0 && options.audioSeconds <= 86400))
                return ToolError("library", "--audio-seconds needs a number of seconds from 0 (no limit) to 86400");
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return ToolError("library", "unknown option %s (jqtool library --help)", argv[i]);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) return ToolError("library", "needs LIST DIR (jqtool library --help)");
    options.list = positional[0];
    options.out = positional[1];
    if (search) {
        options.pagefind = FindPagefind(pagefind);
        // Without --pagefind a missing program only means a site without search; one named
        // outright must be found.
        if (options.pagefind.empty() && !pagefind.empty())
            return ToolError("library", "--pagefind: cannot run %s", pagefind.c_str());
    }
    // Progress lines are for a terminal, not for a pipe or a log.
    options.progress = isatty(1) != 0;
    return BuildLibrary(options);
}
