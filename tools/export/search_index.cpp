// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/search_index.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "machine/host_text.h"

// Finds the search indexer's program and runs it as a child process, handing back a one-line
// reason when it fails. The search along PATH is done here, because the spawn call takes its path
// as it stands. The child's output and errors share one pipe, which is read to its end before the
// child is waited for.
extern char** environ;

namespace {

bool Executable(const std::string& path) {
    struct stat st;
    // Folders can pass the X_OK test as well, hence the test for a regular file.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        size_t colon = rest.find(':');
        std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        // An empty entry, as in "/a::/b", is skipped rather than taken as the current folder.
        if (!folder.empty() && Executable(folder + "/" + name)) return folder + "/" + name;
    }
    return "";
}

}  // namespace

std::string FindPagefind(const std::string& given) {
    // A given name that is not found yields "", with no fall back to the usual names.
    if (!given.empty()) return OnPath(given);
    for (const char* name : {"pagefind", "pagefind_extended"})
        if (std::string found = OnPath(name); !found.empty()) return found;
    return "";
}

bool RunPagefind(const std::string& program, const std::string& site, std::string* why) {
    return RunPagefind(program, {"--site", site, "--output-subdir", SEARCH_FOLDER, "--quiet"}, why);
}

bool RunPagefind(const std::string& program, const std::vector<std::string>& arguments, std::string* why) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        *why = "cannot start " + program;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input the child cannot stop to wait for the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addclose(&actions, pipe[1]);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must therefore be complete by now and
    // outlive the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read below sees the end only once every write end is closed, this process's own
    // included.
    close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        // Past 65536 bytes the output is still read but dropped, so the child cannot block on a
        // full pipe.
        if (output.size() < 65536) output.append(buffer, size_t(n));
    }
    close(pipe[0]);
    if (spawned != 0) {
        *why = "cannot start " + program;
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal fails the first test and counts as a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // Its last line of output says why.
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    // With trailing newlines gone, "a\nb" gives "b"; without a newline the whole output is quoted.
    size_t last = output.rfind('\n');
    *why = program + " failed" +
           (output.empty() ? "" : ": " + HostQuoted(output.substr(last == std::string::npos ? 0 : last + 1)));
    return false;
}
