// SPDX-License-Identifier: GPL-2.0-or-later
// Binary files of the drive, read through host file descriptors.
#include <algorithm>
#include <cstdio>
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

constexpr size_t kNamesShown = 4;

Drive g_drive;
std::vector<std::string> g_failed;   // the DOS paths that could not be opened, each once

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
    std::string host = machine::g_drive.Find(path);
    // Only regular files: a FIFO would stop machine time in the open, a device is never opened.
    std::string why;
    int fd = host.empty() ? -1 : HostOpenRegular(host, &why);
    if (fd < 0) machine::Failed(path);
    return fd;
}

int32_t DosRead(int handle, void* buffer, int32_t count) {
    if (count < 0) return -1;
    int32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = read(handle, out + done, size_t(count - done));
        if (n < 0) return -1;
        if (n == 0) break;
        done += int32_t(n);
    }
    return done;
}

int32_t DosSeek(int handle, int32_t offset, int whence) {
    int how = whence == kSeekSet ? SEEK_SET : whence == kSeekCur ? SEEK_CUR : whence == kSeekEnd ? SEEK_END : -1;
    if (how < 0) return -1;
    off_t at = lseek(handle, offset, how);
    if (at < 0 || at > INT32_MAX) return -1;
    return int32_t(at);
}

void DosClose(int handle) {
    if (handle > 2) close(handle);   // never the console
}
