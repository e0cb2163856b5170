// SPDX-License-Identifier: GPL-2.0-or-later
// What every command shares: its one-line errors and its --help.
#include "tools/commands.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int ToolError(const char* command, const char* format, ...) {
    std::fprintf(stderr, "jqtool %s: ", command);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

bool WantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}
