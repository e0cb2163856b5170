// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's command line on the host: help, version, and which folder is the program's drive.
#include "app/host_command_line.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>

#include "app/screen.h"
#include "machine/host_files.h"
#include "machine/host_text.h"

namespace fs = std::filesystem;

namespace {

// What the program reads, named whatever its case as the machine's drive matches names: the
// archive, or the folder of loose files.
bool HoldsIssue(const std::string& folder) {
    // Either one is enough. The kind is part of the question, so a folder that bears the archive's
    // name does not count as an archive.
    return !HostFindEntry(folder, ARCHIVE_NAME, HostEntry::File).empty() ||
           !HostFindEntry(folder, "data", HostEntry::Folder).empty();
}

// Folds "." and ".." by text alone, without resolving symbolic links: in /home/x, "a/../b" becomes
// "/home/x/b" even when there is no folder a.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    return fs::absolute(path, ignored).lexically_normal().string();
}

// Goes through the absolute path so that "." yields the current folder's real name and not a dot.
std::string FolderName(const std::string& folder) {
    fs::path p = fs::path(Absolute(folder));
    // "/a/b/" has an empty last name and its parent is "/a/b", which ends in the wanted name. The
    // root has no name even then, so the line below shows its whole path.
    if (!p.has_filename()) p = p.parent_path();   // a trailing slash
    return HostQuoted(p.filename().empty() ? p.string() : p.filename().string());
}

// A slash, or a name ending in ".dat": meant as an issue, whether or not it is there.
bool LooksLikePath(const std::string& a) {
    // The length test keeps the pointer from starting before the text when the argument has fewer
    // than 4 characters.
    return a.find('/') != std::string::npos ||
           (a.size() >= 4 && strcasecmp(a.c_str() + a.size() - 4, ".dat") == 0);
}

// Takes the error number by value, so building the text cannot change it before strerror reads it.
std::string NoIssueAt(const std::string& issue, int error) {
    return "jqreader: no issue at '" + HostQuoted(issue) + "': " + std::strerror(error);
}

}  // namespace

ReaderCommand ReadReaderCommand(int argc, char** argv) {
    ReaderCommand c;
    // The program expects its own name in the first slot, so one is supplied even when argc is 0.
    c.programArgs.push_back(argc > 0 ? argv[0] : "jqreader");
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Help replaces whatever was decided earlier, while the version and the refusal below take
        // effect only when nothing else has been decided. So "--version --help" prints the help,
        // as does "--help --version".
        if (a == "-h" || a == "--help") c.what = ReaderCommand::kHelp;
        if (a == "--version" && c.what == ReaderCommand::kRun) c.what = ReaderCommand::kVersion;
        // These arguments are never looked up on the disk. A folder called "-old" has to be given
        // as "./-old" to be taken as the issue.
        bool forProgram = IsIntroSwitch(argv[i]) || a.empty() || a[0] == '-';
        struct stat st;
        if (!forProgram && stat(a.c_str(), &st) == 0) {
            // The first existing path becomes the issue. A second one turns the run into a
            // refusal, and a third leaves the message naming the first two.
            if (c.issue.empty()) {
                c.issue = a;
            } else if (c.what == ReaderCommand::kRun) {
                c.what = ReaderCommand::kRefused;
                c.error = "jqreader: one issue at a time: '" + HostQuoted(c.issue) + "' or '" + HostQuoted(a) + "'";
            }
            continue;
        }
        // Reached only after stat has failed for this argument, so errno still tells why. The
        // argument is noted here and passed on to the program as well.
        if (!forProgram && LooksLikePath(a)) c.notFound.push_back(NoIssueAt(a, errno));
        c.programArgs.push_back(a);
    }
    return c;
}

std::string ReaderUsage() {
    return "usage: jqreader [ISSUE] [nointro]\n"
           "Reads an issue of an electronic magazine. ISSUE is a folder that holds one (its jq_ruvo.dat,\n"
           "or its data folder of loose files) or the path of its archive. Without ISSUE the reader\n"
           "reads the issue in the current folder, or else the sample issue installed with it.\n"
           "Other arguments go to the reader, which ignores all but the intro switches.\n"
           "\n"
           "  nointro, /nointro, -i, intro_off, -intro   no intro\n"
           "  -h, --help                                  this help, and nothing else\n"
           "  --version                                   the version, and nothing else\n"
           "\n"
           "Mouse: links, page halves, the panel's buttons; right button or Backspace: back.\n"
           "Keys: arrows turn pages, F1 F2 F5 music, Esc twice quits, Alt+Enter full screen,\n"
           "PrintScreen or Ctrl+F5 saves the screen into the pictures folder's Screenshots.\n"
           "\n"
           "Settings, from the environment:\n"
           "  JQ_DISPLAY=window|fullscreen|headless   JQ_SCALE=1..8   JQ_SCALING=sharp|integer\n"
           "  JQ_SCRIPT=PATH   JQ_CLOCK=real|virtual   JQ_MOUSE=present|none\n"
           "  JQ_VBE=2.0|1.2|1.2b|1.1|none   JQ_WAV=PATH   JQ_CODEPAGE=437|850|852|866|...\n"
           "\n"
           "More in jqreader(1): man jqreader\n";
}

// Resets `place` first and fills it only on the ways that return true, so after a failure it holds
// defaults. `error` is written only when the result is false.
bool FindIssue(const std::string& issue, const std::string& executable, bool sampleAllowed, IssuePlace* place,
               std::string* error) {
    *place = IssuePlace{};
    if (issue.empty()) {
        // The current folder is set up before anything is tested, so the early returns below can
        // leave it as the answer.
        place->drive.root = ".";
        place->name = FolderName(".");
        if (HoldsIssue(".") || !sampleAllowed) return true;
        std::string sample = SampleIssue(executable);
        if (sample.empty()) return true;   // the program says what it could not open
        place->drive.root = fs::path(sample).parent_path().string();
        // The mount shows the sample to the program under the archive's fixed name, whatever the
        // installed file is called.
        place->drive.mounts = {{ARCHIVE_NAME, sample}};
        place->name = "sample issue";
        place->note = "jqreader: no issue in the current folder; reading the sample issue " + HostQuoted(sample);
        return true;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a folder or to an archive is accepted like the
    // thing itself.
    if (stat(issue.c_str(), &st) != 0) {
        *error = NoIssueAt(issue, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!HoldsIssue(issue)) {
            *error = "jqreader: '" + HostQuoted(issue) + "' holds no issue (no " + ARCHIVE_NAME + ", no data folder)";
            return false;
        }
        place->drive.root = issue;
        place->name = FolderName(issue);
        return true;
    }
    // Turns away pipes, devices and sockets, which exist but cannot serve as an archive.
    if (!S_ISREG(st.st_mode)) {
        *error = "jqreader: '" + HostQuoted(issue) + "' is neither a folder nor an archive";
        return false;
    }
    // An archive under any name is the drive's jq_ruvo.dat; its folder's data/ still serves.
    fs::path archive = Absolute(issue);
    // The path was made absolute because a bare "x.dat" has an empty parent, which would leave the
    // drive without a root.
    place->drive.root = archive.parent_path().string();
    place->drive.mounts = {{ARCHIVE_NAME, archive.string()}};
    // The usual archive name says nothing about which issue it is, so the folder's name is used
    // instead: "/mags/five/jq_ruvo.dat" is titled "five", while "/mags/five.dat" is titled
    // "five.dat".
    place->name = strcasecmp(archive.filename().c_str(), ARCHIVE_NAME) == 0 ? FolderName(place->drive.root)
                                                                           : HostQuoted(archive.filename().string());
    return true;
}

// Works back from the executable to the install prefix, then looks for the sample below it.
// Anything that does not match the installed layout gives an empty string.
std::string SampleIssue(const std::string& executable) {
    if (executable.empty()) return {};
    fs::path folder = fs::path(executable).parent_path();
    fs::path bindir = fs::path(JQ_INSTALL_BINDIR).lexically_normal();
    // Take the install's bin folder off the end, one name at a time.
    std::vector<fs::path> names(bindir.begin(), bindir.end());
    // Compares from the last name to the first. With a bin folder of "lib/bin",
    // "/opt/lib/bin/jqreader" loses "bin", then "lib", and leaves "/opt"; one name that differs
    // means this is not an installed copy.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (folder.filename() != *it) return {};
        folder = folder.parent_path();
    }
    fs::path sample = folder / JQ_INSTALL_SAMPLE_ISSUE;
    struct stat st;
    if (stat(sample.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return sample.string();
}
