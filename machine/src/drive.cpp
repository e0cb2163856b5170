// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS drive's names: folders walked one name at a time, inside the drive only.
#include "drive.h"

#include <filesystem>
#include <strings.h>

#include "machine/host_files.h"

#include "machine/host_text.h"

namespace machine {
namespace {

// Turns DOS paths into host paths. Drive::Set checks the configuration and stores the root and
// mounts as absolute paths; Drive::Find then splits a DOS path, resolves its dots in memory and
// asks HostFindEntry for one name at a time, starting from the root or a mount. An empty string
// stands for no match. DriveHostPath runs both steps on a temporary Drive.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();   // "." gives "/x/"
    return absolute;
}

// All mounts are tried for an exact match before case is ignored: with "A.dat" and "a.dat"
// mounted, "a.dat" finds the second.
const DriveMount* FindMount(const std::vector<DriveMount>& mounts, const std::string& name) {
    for (const DriveMount& m : mounts)
        if (m.name == name) return &m;
    for (const DriveMount& m : mounts)
        if (strcasecmp(m.name.c_str(), name.c_str()) == 0) return &m;
    return nullptr;
}

}  // namespace

bool Drive::Set(const DriveConfig& config, std::string* error) {
    root_ = config.root.empty() ? std::string() : Absolute(config.root);
    mounts_.clear();
    for (const DriveMount& m : config.mounts) {
        if (m.name.empty() || m.name == "." || m.name == ".." || m.name.find_first_of("/\\") != std::string::npos) {
            *error = "machine: drive: '" + m.name + "' is not a file name to mount";
            return false;
        }
        mounts_.push_back({m.name, Absolute(m.host)});
    }
    return true;
}

std::string Drive::Find(const char* dosPath) const {
    std::vector<std::string> names;
    std::string rest = dosPath;
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find_first_of("/\\", at);
        if (end == std::string::npos) end = rest.size();
        std::string name = rest.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        // Dots are resolved before the disk is looked at, so "a\..\b" becomes just "b" even when
        // there is no "a".
        if (name != "..") names.push_back(name);
        else if (names.empty()) return {};   // above the root
        else names.pop_back();
    }
    std::string host = root_;
    size_t first = 0;
    // Only the first name can be a mount, and it hides an entry of that name in the root folder.
    // The walk then starts behind it.
    if (const DriveMount* mount = names.empty() ? nullptr : FindMount(mounts_, names[0])) {
        host = mount->host;
        first = 1;
    }
    if (host.empty()) return {};
    for (size_t k = first; k < names.size() && !host.empty(); ++k) host = HostFindEntry(host, names[k]);
    return host;
}

std::string Drive::Describe() const {
    std::string mounts;
    for (const DriveMount& m : mounts_)
        mounts += (mounts.empty() ? "" : ", ") + HostQuoted(m.name) + ": " + HostQuoted(m.host);
    if (root_.empty()) return "only " + (mounts.empty() ? std::string("nothing") : mounts);
    return "the folder " + HostQuoted(root_) + (mounts.empty() ? "" : " (" + mounts + ")");
}

}  // namespace machine

std::string DriveHostPath(const DriveConfig& drive, const std::string& dosPath) {
    machine::Drive found;
    std::string error;
    return found.Set(drive, &error) ? found.Find(dosPath.c_str()) : std::string();
}
