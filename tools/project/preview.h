// SPDX-License-Identifier: GPL-2.0-or-later
// `jqtool preview`: builds the project, then watches its sources and builds again on every save,
// and shows each good build at the page being edited: in the reader's window, restarted there
// (without its intro, an input script clicking along the way from the contents), and as the web
// export served on localhost, whose pages follow the builds. A failed build's errors go to the
// terminal and over the web page; the window keeps the last good build.
#pragma once
#include <functional>
#include <string>

#include "tools/project/project_build.h"

struct PreviewOptions {
    BuildOptions build;
    bool window = true;    // the reader in its window
    bool web = true;       // the web export on localhost
    int port = 8765;       // 0: any free port
    std::string start;     // "doc.jqa" or "doc.jqa#PAGE" to show first; empty: the contents
    std::string reader;    // the reader's executable
    // Writes the web export of ARCHIVE into SITE with the code page; false when it failed.
    std::function<bool(const std::string& archive, const std::string& site, const std::string& codepage)> exportSite;
};

// Runs until interrupted (SIGINT, SIGTERM); the status of the command.
int RunPreview(const PreviewOptions& options);
