// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool new: a starter issue project.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/project/starter.h"

// Writes a starter project into the one folder given; a name beginning with a dash is refused as
// an option. Notes are printed before the result is tested, so they appear even when writing the
// project fails.
int CmdNew(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') return ToolError("new", "needs the folder to make (jqtool new --help)");
    std::vector<std::string> notes;
    std::string error;
    bool ok = WriteStarterProject(argv[1], &notes, &error);
    for (const std::string& note : notes) std::fprintf(stderr, "jqtool new: %s\n", note.c_str());
    if (!ok) return ToolError("new", "%s", error.c_str());
    std::printf("%s: a new issue; `jqtool build %s` makes %s/jq_ruvo.dat, `jqtool preview %s` shows it\n", argv[1],
                argv[1], argv[1], argv[1]);
    return 0;
}
