// Binary files of the drive, read through host file descriptors.
#include <string>
#include <unistd.h>

#include "drive.h"
#include "files.h"
#include "machine/host_files.h"
#include "machine/runtime.h"

namespace machine {
namespace {

Drive g_drive;

}  // namespace

bool FilesReset(const DriveConfig& drive, std::string* error) { return g_drive.Set(drive, error); }

}  // namespace machine

int DosOpen(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    std::string host = machine::g_drive.Find(path);
    if (host.empty()) return -1;
    // Only regular files: a FIFO would stop machine time in the open, a device is never opened.
    std::string why;
    return HostOpenRegular(host, &why);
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
