/*
 * Runs the machine inside a temporary folder that holds only a link to the source. Start makes the
 * folder, links the source, enters the folder and powers the machine on; Stop undoes these steps
 * in reverse. The folder's path sits in one process-wide string, so only one ScratchMachine can
 * run at a time.
 */
#include "tools/docs/scratch_machine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "machine/machine.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// Empty while no scratch folder exists, which makes a second RemoveScratch, at exit after Stop, do
// nothing.
std::string gScratch;

void RemoveScratch() {
    if (gScratch.empty()) return;
    std::error_code ec;
    fs::remove_all(gScratch, ec);
    gScratch.clear();
}

}  // namespace

int ScratchMachine::Start(const char* command, const fs::path& source, bool folder, const std::string& pattern,
                          const char* shown) {
    command_ = command;
    folder_ = folder;
    // mkdtemp rewrites the pattern in place, so it needs a writable, null-terminated copy.
    std::vector<char> scratch(pattern.begin(), pattern.end());
    scratch.push_back(0);
    if (!mkdtemp(scratch.data())) return ToolError(command, "cannot make a scratch folder: %s", std::strerror(errno));
    gScratch = scratch.data();
    static bool registered = false;
    if (!registered) std::atexit(RemoveScratch), registered = true;
    std::error_code ec;
    fs::create_symlink(source, fs::path(gScratch) / (folder ? "data" : "issue.dat"), ec);
    if (ec) {
        RemoveScratch();
        return ToolError(command, "cannot link %s: %s", shown, ec.message().c_str());
    }
    home_ = fs::current_path(ec);
    if (chdir(gScratch.c_str()) != 0) {
        RemoveScratch();
        return ToolError(command, "cannot enter the scratch folder");
    }
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    MachinePowerOn(config);
    return 0;
}

int ScratchMachine::Stop(int status) {
    MachinePowerOff();
    if (chdir(home_.c_str()) != 0) status = ToolError(command_, "cannot return to %s", home_.c_str());
    RemoveScratch();
    return status;
}
