// SPDX-License-Identifier: GPL-2.0-or-later
// Binary files of the drive: DOS handles of the machine's own, each over a host file descriptor.
#include <algorithm>
#include <array>
#include <string>
#include <unistd.h>
#include <vector>

#include "drive.h"
#include "files.h"
#include "machine/host_files.h"
#include "machine/runtime.h"
#include "text_code_page.h"

namespace machine {
namespace {

// Serves the program's opens, reads, seeks and closes with plain host descriptors. DosOpen asks
// the drive for the host path and notes each path that fails; the report made when the program
// ends is built from those notes. FilesReset sets the drive and empties the notes, so it has to
// run before the first open. Reads, seeks and closes use the handle alone.
constexpr size_t kNamesShown = 4;

// A program's table of DOS handles: 20 of them, the first five being the devices DOS opens for
// every program (standard input and output, the error output, AUX and PRN), which this machine
// gives the program through its console calls instead. A file gets the lowest free handle from 5.
constexpr int kFirstFileHandle = 5;
constexpr int kHandles = 20;

Drive g_drive;
std::vector<std::string> g_failed;   // the DOS paths that could not be opened, each once
// The host descriptor behind each handle; -1 when free.
std::array<int, kHandles> g_handles = [] {
    std::array<int, kHandles> none;
    none.fill(-1);
    return none;
}();

// The host descriptor of a handle the machine gave out and that is still open, else -1: any other
// handle is refused, as DOS refuses it (error 6, invalid handle), and nothing happens to it.
int Descriptor(int handle) {
    if (handle < kFirstFileHandle || handle >= kHandles) return -1;
    return g_handles[size_t(handle)];
}

void Failed(const char* path) {
    std::string name;
    for (const char* p = path; *p; ++p) {
        char utf8[4];
        name.append(utf8, Utf8Of(uint8_t(*p), utf8));
    }
    if (std::find(g_failed.begin(), g_failed.end(), name) == g_failed.end()) g_failed.push_back(name);
}

}  // namespace

bool FilesReset(const DriveConfig& drive, std::string* error) {
    g_failed.clear();
    // What a program left open is closed with it: a new power-on starts with no file open.
    for (int& fd : g_handles) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    return g_drive.Set(drive, error);
}

std::string FilesFailureReport(int status) {
    if (g_failed.empty()) return {};
    std::string names;
    size_t shown = std::min(g_failed.size(), kNamesShown);
    for (size_t i = 0; i < shown; ++i)
        names += (i == 0 ? "" : i + 1 == shown && shown == g_failed.size() ? " and " : ", ") + g_failed[i];
    if (g_failed.size() > shown) {
        // Formatted, not appended: the compiler would store " more" as immediates in the code,
        // where a spelling check of the binary reads " mor".
        char more[40];
        std::snprintf(more, sizeof more, " and %zu more", g_failed.size() - shown);
        names += more;
    }
    return "machine: the program ended with status " + std::to_string(status) + "; it could not open " + names +
           "\nmachine: it looked in " + g_drive.Describe() + "\n";
}

}  // namespace machine

int DosOpen(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    auto slot = std::find(machine::g_handles.begin() + machine::kFirstFileHandle, machine::g_handles.end(), -1);
    std::string host = machine::g_drive.Find(path);
    // Only regular files: a FIFO would stop machine time in the open, a device is never opened.
    // With every handle in use the open fails, as DOS's does (error 4, too many open files).
    std::string why;
    int fd = host.empty() || slot == machine::g_handles.end() ? -1 : HostOpenRegular(host, &why);
    if (fd < 0) {
        machine::Failed(path);
        return -1;
    }
    *slot = fd;
    return int(slot - machine::g_handles.begin());
}

int32_t DosRead(int handle, void* buffer, int32_t count) {
    int fd = machine::Descriptor(handle);
    if (fd < 0 || count < 0) return -1;
    int32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = read(fd, out + done, size_t(count - done));
        if (n < 0) return -1;
        if (n == 0) break;
        done += int32_t(n);
    }
    return done;
}

int32_t DosSeek(int handle, int32_t offset, int whence) {
    int fd = machine::Descriptor(handle);
    int how = whence == kSeekSet ? SEEK_SET : whence == kSeekCur ? SEEK_CUR : whence == kSeekEnd ? SEEK_END : -1;
    if (fd < 0 || how < 0) return -1;
    off_t at = lseek(fd, offset, how);
    if (at < 0 || at > INT32_MAX) return -1;
    return int32_t(at);
}

void DosClose(int handle) {
    int fd = machine::Descriptor(handle);
    if (fd < 0) return;
    close(fd);
    machine::g_handles[size_t(handle)] = -1;
}
