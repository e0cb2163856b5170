// SPDX-License-Identifier: GPL-2.0-or-later
// The window's place as one line of text: "window X Y WIDTH HEIGHT".
#include "window_state.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "machine/host_files.h"

namespace machine {
namespace {

constexpr uint64_t kStateMostBytes = 4096;
constexpr int kMostCoordinate = 1 << 16;   // beyond any desktop

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// $XDG_STATE_HOME when it is an absolute path, as the XDG base directories have it.
std::string StateHome() {
    std::string state = Env("XDG_STATE_HOME");
    if (!state.empty() && state[0] == '/') return state;
    std::string home = Env("HOME");
    return home.empty() || home[0] != '/' ? std::string() : home + "/.local/state";
}

}  // namespace

std::string WindowStatePath(const std::string& name) {
    std::string home = StateHome();
    if (home.empty() || name.empty()) return {};
    return home + "/" + name + "/window";
}

std::optional<WindowPlace> ReadWindowPlace(const std::string& name) {
    std::string path = WindowStatePath(name), why;
    std::vector<uint8_t> bytes;
    if (path.empty() || !HostReadFile(path, kStateMostBytes, "a window state", &bytes, &why)) return std::nullopt;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string word, rest;
    WindowPlace p;
    if (!(in >> word >> p.x >> p.y >> p.w >> p.h) || word != "window" || (in >> rest)) return std::nullopt;
    auto inRange = [](int v, int low) { return v >= low && v <= kMostCoordinate; };
    if (!inRange(p.x, -kMostCoordinate) || !inRange(p.y, -kMostCoordinate) || !inRange(p.w, 1) || !inRange(p.h, 1))
        return std::nullopt;
    return p;
}

bool WriteWindowPlace(const std::string& name, const WindowPlace& place, std::string* why) {
    std::string path = WindowStatePath(name);
    if (path.empty()) {
        *why = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    // The user's own folders may be links; the one made for the program may not.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code made;
    std::filesystem::create_directories(folder.parent_path(), made);
    if (made) {
        *why = "cannot make " + folder.parent_path().string() + ": " + made.message();
        return false;
    }
    if (!HostMakeFolder(folder.string(), why)) return false;
    std::string line = "window " + std::to_string(place.x) + " " + std::to_string(place.y) + " " +
                       std::to_string(place.w) + " " + std::to_string(place.h) + "\n";
    return HostWriteFile(path, line.data(), line.size(), why);
}

}  // namespace machine
