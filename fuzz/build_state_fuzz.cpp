// SPDX-License-Identifier: GPL-2.0-or-later
// The project build's state on any bytes: it is read or dropped, never more; what it keeps names
// only the work folder's own outputs; and a state that is read is written back as it was read.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/project/build_state.h"

namespace {

constexpr const char* kTool = "tool";

// Every output the state names, and the lines kept with it.
std::vector<std::pair<std::string, std::vector<std::string>>> Steps(BuildState& state) {
    std::vector<std::pair<std::string, std::vector<std::string>>> steps;
    for (const std::string& name : state.Unkept({"", "pictures", "fonts", "docs", "packed", "packed-fast", "archive"}))
        if (BuildState::Step* step = state.Find(name)) steps.emplace_back(name, step->lines);
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Path("state.txt"), again = fuzz::Path("again.txt");
    if (!fuzz::WriteFile(path, data, size)) return 0;
    BuildState state;
    std::string why;
    const BuildState::Loaded loaded = state.Load(path, kTool, &why);
    if (loaded == BuildState::DROPPED && why.empty()) __builtin_trap();
    for (const std::string& name : state.Unkept({"", "pictures", "fonts", "docs", "packed", "packed-fast"})) {
        // OUT, a file at the top, or FOLDER/NAME: never a way out of the work folder.
        if (name.find("..") != std::string::npos || name[0] == '/' || name.find('/') != name.rfind('/')) __builtin_trap();
    }
    if (loaded != BuildState::READ) return 0;
    const auto steps = Steps(state);
    for (const auto& [name, lines] : steps)
        for (const std::string& line : lines)
            if (KeptFields(line).empty()) __builtin_trap();
    state.Made("archive", 1, 2);   // something to write
    if (!state.Save(again, &why)) return 0;
    BuildState read;
    if (read.Load(again, kTool, &why) != BuildState::READ) __builtin_trap();
    auto reread = Steps(read);
    for (const auto& step : steps) {
        if (step.first == "archive") continue;
        bool found = false;
        for (const auto& other : reread) found = found || other == step;
        if (!found) __builtin_trap();
    }
    return 0;
}
