// Binary files: DOS paths onto host files, each name matched exactly first, then ignoring case.
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/files.h"
#include "machine/runtime.h"

namespace machine {

// Walks the path one name at a time, extending a host path that starts at the current folder.
// Every name must exist, the last one included, so this cannot name a file yet to be created.
std::string ResolveDosPath(const char* path) {
    std::string host = ".";
    std::string rest = path;
    for (char& c : rest)
        if (c == '\\') c = '/';
    size_t at = 0;
    while (at <= rest.size()) {
        size_t slash = rest.find('/', at);
        if (slash == std::string::npos) slash = rest.size();
        std::string name = rest.substr(at, slash - at);
        at = slash + 1;
        // Leading, doubled and trailing slashes give empty names, so a path starting with a
        // backslash still begins at the current folder.
        if (name.empty() || name == ".") continue;
        std::string exact = host + "/" + name;
        struct stat st;
        if (name == ".." || lstat(exact.c_str(), &st) == 0) {
            host = exact;
            continue;
        }
        // Only a name with no exact match costs a folder scan. DATA\A.DAT finds ./data/a.dat this
        // way; if several entries differ only in case, the first one readdir returns wins.
        DIR* dir = opendir(host.c_str());
        if (dir == nullptr) return {};
        std::string found;
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        }
        closedir(dir);
        if (found.empty()) return {};
        host += "/" + found;
    }
    return host;
}

}  // namespace machine

int DosOpen(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    std::string host = machine::ResolveDosPath(path);
    if (host.empty()) return -1;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // A folder can also be opened read-only, so the type is checked on the descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t DosRead(int handle, void* buffer, int32_t count) {
    if (count < 0) return -1;
    int32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // read may deliver less than asked, so it is repeated until the count is met or the file ends.
    // A result below count therefore means end of file.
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
    // Offsets beyond INT32_MAX do not fit the return type and count as failure.
    if (at < 0 || at > INT32_MAX) return -1;
    return int32_t(at);
}

void DosClose(int handle) {
    // The test also ignores the -1 of a failed DosOpen.
    if (handle > 2) close(handle);   // never the console
}
