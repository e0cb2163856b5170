// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/files.h"

namespace testsupport {

namespace {

// The named file, emptied, or a new temporary one whose name goes into *path.
int OpenOutput(std::string* path, const char* tag) {
    if (!path->empty()) return open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    *path = (std::filesystem::temp_directory_path() / (std::string("issue-run-") + tag + "-XXXXXX")).string();
    // mkstemp fills in the X's within *path, which is how the caller learns the name to read and
    // delete later.
    return mkstemp(path->data());
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                     const std::vector<std::string>& unset, const std::map<std::string, std::string>& env,
                     const std::string& outPath, const std::string& errPath) {
    std::string outName = outPath, errName = errPath;
    // Opened before the child changes folder, so relative output paths are resolved against the
    // caller's folder, not dir.
    int out = OpenOutput(&outName, "out"), err = OpenOutput(&errName, "err");
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the exit handlers and buffered output the child copied from the test
        // process. Status 120 means the folder could not be entered, 121 that the program could
        // not be started.
        if (chdir(dir.c_str()) != 0) _exit(120);
        dup2(out, 1);
        dup2(err, 2);
        // Unsetting first lets env give a new value to a name that is also in unset.
        for (const std::string& name : unset) unsetenv(name.c_str());
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    RunResult run;
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported the shell's way: SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    // Read only after waitpid, when the program has ended and its output is complete.
    run.out = ReadText(outName);
    run.err = ReadText(errName);
    if (outPath.empty()) unlink(outName.c_str());
    if (errPath.empty()) unlink(errName.c_str());
    return run;
}

}  // namespace testsupport

namespace testsupport {

std::string FindProgram(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The order of names outranks the order of folders: the second name is tried only after the
    // first was found nowhere in PATH.
    for (const char* name : names) {
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string candidate = dirs.substr(start, end - start) + "/" + name;
            // An empty PATH entry has end equal to start and is skipped, so "/name" in the root
            // folder is not tried for it.
            if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return "";
}

}  // namespace testsupport
