// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool export: an issue as a static web site (tools/export/exporter.h). CResource reads through
// the machine's run-time, so a headless machine runs here whose drive shows SOURCE as the reader
// sees it ("issue.dat" or "data").
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "res/resource.h"
#include "tools/archive/host_archive.h"
#include "tools/commands.h"
#include "tools/docs/issue_machine.h"
#include "tools/export/export_issue.h"
#include "tools/export/export_live.h"
#include "tools/export/exporter.h"
#include "tools/export/search_index.h"
#include "tools/export/web_settings.h"

namespace fs = std::filesystem;

namespace {

// Every name the issue holds: the archive's entries, or the folder's files.
std::vector<std::string> IssueNames(const fs::path& source, bool folder) {
    // A source that cannot be read gives an empty list, not an error. ExportIssue asks for the
    // names after CResource has opened the issue, and reports a failed opening itself.
    std::vector<std::string> names;
    std::error_code ec;
    if (folder) {
        // Not recursive: files inside subfolders are not listed.
        for (const fs::directory_entry& e : fs::directory_iterator(source, ec))
            if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
        return names;
    }
    HostArchive archive;
    std::string why;
    if (archive.Read(source.string(), &why) == HostArchive::READ)
        for (const ArchiveEntry& entry : archive.directory) names.push_back(EntryName(entry));
    return names;
}

}  // namespace

// Turns the command line into ExportOptions and passes it to ExportIssue. Options and the two
// positional arguments may come in any order, and the first bad option ends the command before any
// output is made.
int CmdExport(int argc, char** argv) {
    ExportOptions options;
    std::vector<std::string> positional;
    std::string pagefind;
    bool search = true;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--codepage") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--codepage needs a name");
            // Taking the value with ++i keeps the loop from seeing it again, so a value that
            // begins with '-' is not read as an option.
            options.codepage = argv[++i];
        } else if (std::strcmp(argv[i], "--audio-seconds") == 0) {
            char* end = nullptr;
            // The comma expression parses first and then tests where strtod stopped: "600s" stops
            // at the 's' and is refused. The range test is negated so that "nan", which strtod
            // accepts and which fails every comparison, is refused too.
            if (i + 1 >= argc || (options.audioSeconds = std::strtod(argv[++i], &end), *end != 0) ||
                !(options.audioSeconds >= 0 && options.audioSeconds <= 86400))
                return ToolError("export", "--audio-seconds needs a number of seconds from 0 (no limit) to 86400");
        } else if (std::strcmp(argv[i], "--live") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--live needs the web build's site (build-web/site)");
            options.live = argv[++i];
        } else if (std::strcmp(argv[i], "--pagefind") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--pagefind needs the Pagefind program");
            pagefind = argv[++i];
            // An empty string means "no program named" further down, so an empty value has to be
            // refused here.
            if (pagefind.empty()) return ToolError("export", "--pagefind needs the Pagefind program");
        } else if (std::strcmp(argv[i], "--no-search") == 0) {
            search = false;
        } else if (std::strcmp(argv[i], "--url") == 0) {
            if (i + 1 >= argc) return ToolError("export", "--url needs the address the site is published at");
            options.url = argv[++i];
            // A throwaway object, used for its check of the address; the text itself goes on in
            // options.url.
            WebSettings address;
            std::string why;
            if (!address.Set("url", options.url, &why)) return ToolError("export", "--url: %s", why.c_str());
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return ToolError("export", "unknown option %s (jqtool export --help)", argv[i]);
        } else {
            // A lone "-" has no second character and so counts as a positional argument.
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) return ToolError("export", "needs SOURCE DIR (jqtool export --help)");
    // The search index is made when Pagefind is there: the program named, else the PATH's.
    if (search) {
        // A named program that cannot be run is an error, but finding none without a name is not:
        // options.pagefind stays empty and the site gets no search. With --no-search the named
        // program is not checked at all.
        options.pagefind = FindPagefind(pagefind);
        if (options.pagefind.empty() && !pagefind.empty())
            return ToolError("export", "--pagefind: cannot run %s", pagefind.c_str());
    }
    // Progress lines appear when standard output is a terminal, not when it goes to a file or
    // pipe.
    options.progress = isatty(1) != 0;
    return ExportIssue(positional[0], positional[1], options);
}

// Checks the live reader, the source and the output folder before the machine starts, so that a
// bad argument fails early. ToolError's status is returned at the first problem.
int ExportIssue(const std::string& sourcePath, const std::string& outPath, const ExportOptions& options) {
    std::string error;
    if (!options.live.empty() && !CheckLiveReader(options.live, &error)) return ToolError("export", "%s", error.c_str());
    std::error_code ec;
    // Made absolute, as is the output path, so that later steps do not depend on the process's
    // current folder.
    fs::path source = fs::absolute(sourcePath, ec);
    bool folder = fs::is_directory(source, ec);
    if (!folder && !fs::is_regular_file(source, ec)) return ToolError("export", "cannot read %s", sourcePath.c_str());
    fs::path out = fs::absolute(outPath, ec).lexically_normal();
    if (fs::exists(out, ec) && !fs::is_directory(out, ec))
        return ToolError("export", "%s exists and is not a folder", outPath.c_str());
    // A folder that already exists is no error. The call sets ec afresh, so results of the checks
    // above do not leak into the test below.
    fs::create_directories(out, ec);
    if (ec) return ToolError("export", "cannot make %s: %s", outPath.c_str(), ec.message().c_str());

    // Declared outside the block below so that it outlives the CResource, which reads through it.
    IssueMachine machine(source, folder);
    int status = 0;
    {
        CResource resource;
        if (!resource.Open(machine.ArchiveName())) {
            status = ToolError("export", "%s is not an archive", sourcePath.c_str());
        } else {
            status = ExportSite(&resource, options, IssueNames(source, folder), out);
        }
        // Reached after a failed Open as well as after the export.
        resource.Close();
    }
    // The live reader is added after the pages have succeeded; a failed export keeps its own
    // status and copies nothing.
    if (status == 0 && !options.live.empty() && !WriteLiveReader(options.live, source, folder, out, &error))
        status = ToolError("export", "%s", error.c_str());
    return status;
}
