// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool preview: an issue project rebuilt on every save and shown in the reader and on the web.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/commands.h"
#include "tools/export/export_issue.h"
#include "tools/project/preview.h"

namespace {

// The reader beside this jqtool (as the build and an install put them), else on the PATH.
std::string ReaderBeside() {
    std::error_code ec;
    // On failure read_symlink sets ec and returns an empty path, which would make `beside` a bare
    // relative "jqreader".
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path beside = self.parent_path() / "jqreader";
    // !ec has to be tested first: it keeps a jqreader in the current directory from being taken
    // after a failed read_symlink, and exists() then overwrites ec.
    return !ec && std::filesystem::exists(beside, ec) ? beside.string() : "jqreader";
}

// Turns ExportIssue's status, 0 for success, into the true that PreviewOptions::exportSite
// promises.
bool ExportSite(const std::string& archive, const std::string& site, const std::string& codepage) {
    ExportOptions options;
    options.codepage = codepage;
    options.quiet = true;
    options.keepAudio = true;
    options.fastImages = true;
    options.drafts = true;
    return ExportIssue(archive, site, options) == 0;
}

}  // namespace

// Defaults are set before the arguments are read, so an option overrides them and the last of a
// contradicting pair wins: `--no-window --window` shows the window.
int CmdPreview(int argc, char** argv) {
    PreviewOptions options;
    options.build.fast = true;   // a draft on every save; `jqtool build` packs the issue best
    // Only whether a variable is set counts, not its value; --window and --no-window override the
    // result.
    options.window = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    options.reader = ReaderBeside();
    options.exportSite = ExportSite;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Moves i past the value, so the loop does not read it again as an argument. It is taken
        // as it stands, even with a leading dash.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 < argc) return argv[++i];
            ToolError("preview", "%s needs %s", a.c_str(), what);
            return nullptr;
        };
        if (a == "--work") {
            const char* v = value("a folder");
            if (!v) return 1;
            options.build.work = v;
        } else if (a == "--port") {
            const char* v = value("a number");
            if (!v) return 1;
            char* end = nullptr;
            long port = std::strtol(v, &end, 10);
            // *end catches trailing text, as in "80x"; a number too big for long comes back as
            // LONG_MAX and fails the range check.
            if (*end || port < 0 || port > 65535) return ToolError("preview", "--port is 0 to 65535");
            options.port = static_cast<int>(port);
        } else if (a == "--open") {
            const char* v = value("DOC.jqa or DOC.jqa#PAGE");
            if (!v) return 1;
            options.start = v;
        } else if (a == "--window") {
            options.window = true;
        } else if (a == "--no-window") {
            options.window = false;
        } else if (a == "--no-web") {
            options.web = false;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here but counts as a positional argument.
            return ToolError("preview", "unknown option %s (jqtool preview --help)", a.c_str());
        } else if (count < 2) {
            positional[count++] = a;
        } else {
            return ToolError("preview", "too many arguments (jqtool preview --help)");
        }
    }
    if (count < 1) return ToolError("preview", "needs the project folder (jqtool preview --help)");
    // Without a display, --no-web alone is enough to end here, since the window is already off by
    // default.
    if (!options.window && !options.web) return ToolError("preview", "nothing to show: --no-window and --no-web");
    options.build.project = positional[0];
    // Empty when only the project folder was given.
    options.build.out = positional[1];
    // Line buffering brings each message out at once even when stdout is a pipe; setvbuf must
    // precede any output on the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return RunPreview(options);
}
