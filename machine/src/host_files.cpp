// SPDX-License-Identifier: GPL-2.0-or-later
// Host files: regular inputs opened without waiting, outputs renamed into place.
#include "machine/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

// Reads host files into bounded buffers, finds directory entries without regard to case, and
// writes outputs so that the target name changes only once all the data is written. Both readers
// go through one open that accepts regular files alone. An output goes through Open, Write and
// Commit: the bytes collect in a temporary file in the target's own folder, and Commit renames
// that over the target. Abandoning or destroying the object before that removes the temporary
// file. Failures come back as text in the caller's string.
std::string Reason(int error) {
    // Zero means that no errno was recorded, as when only the stream's error flag is set;
    // strerror(0) would read like success.
    return error ? std::strerror(error) : "write error";
}

// Reads up to `count` bytes, or to the end; false on a read error.
bool ReadUpTo(int fd, size_t count, std::vector<uint8_t>* out) {
    out->clear();
    uint8_t block[65536];
    while (out->size() < count) {
        // The last request is cut to what is still wanted: for a count of 70000 the reads ask for
        // 65536 bytes, then for no more than 4464.
        size_t want = count - out->size() < sizeof block ? count - out->size() : sizeof block;
        ssize_t got = read(fd, block, want);
        // A signal may interrupt the read before any byte arrives; that is not an error, so the
        // same block is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        out->insert(out->end(), block, block + got);
    }
    return true;
}

// The temporary file must lie in the target's folder, because rename does not work across file
// systems. "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NotReplaced(const struct stat& st) {
    return S_ISLNK(st.st_mode) ? "a symbolic link; not replaced" : "exists and is not a regular file; not replaced";
}

}  // namespace

int HostOpenRegular(const std::string& path, std::string* why) {
    struct stat st;
    // stat follows links, so a link to a regular file is accepted for reading. Checking before the
    // open keeps devices and FIFOs from being opened at all.
    if (stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return -1;
    }
    // Non-blocking: should the name have become a FIFO since, the open does not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    // The name may point elsewhere since the stat above, so the type is checked again on the
    // descriptor itself, which can no longer change its file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = "not a regular file";
        return -1;
    }
    return fd;
}

bool HostReadFile(const std::string& path, uint64_t limit, const char* kind, std::vector<uint8_t>* out,
                  std::string* why) {
    out->clear();
    int fd = HostOpenRegular(path, why);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    uint64_t size = ok ? uint64_t(st.st_size) : 0;
    // A file already over the limit is not read; it skips to the size check below with the size
    // that fstat gave.
    if (ok && size <= limit) {
        out->reserve(size_t(size));
        ok = ReadUpTo(fd, size_t(limit) + 1, out);   // one more, to see a file that grew
        size = out->size();
    }
    // Saved before close, which may set errno itself.
    int error = errno;
    close(fd);
    if (!ok) {
        *why = Reason(error);
        out->clear();
        return false;
    }
    // The size is now the count of bytes read, or the fstat size if nothing was read. With a limit
    // of 100, a file that grew meanwhile yields 101 bytes and is refused here.
    if (size > limit) {
        *why = std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " bytes " + kind + " may have";
        out->clear();
        return false;
    }
    return true;
}

// A file shorter than the count is no failure: the caller gets what there is and must look at the
// size of the result.
bool HostReadHead(const std::string& path, size_t count, std::vector<uint8_t>* out, std::string* why) {
    out->clear();
    int fd = HostOpenRegular(path, why);
    if (fd < 0) return false;
    bool ok = ReadUpTo(fd, count, out);
    if (!ok) *why = Reason(errno);
    close(fd);
    return ok;
}

// The exact spelling wins; only when it does not fit is the folder searched, and then the first
// entry in directory order that differs in case alone is taken. The result is empty when nothing
// fits or the folder cannot be opened.
std::string HostFindEntry(const std::string& folder, const std::string& name, HostEntry kind) {
    auto path = [&](const char* entry) {
        if (folder.empty()) return std::string(entry);
        return folder.back() == '/' ? folder + entry : folder + "/" + entry;
    };
    auto fits = [&](const std::string& at) {
        struct stat st;
        // lstat lets a dangling link count as an entry; the other kinds follow the link and test
        // what it leads to.
        if (kind == HostEntry::Any) return lstat(at.c_str(), &st) == 0;
        return stat(at.c_str(), &st) == 0 && (kind == HostEntry::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    };
    std::string exact = path(name.c_str());
    if (fits(exact)) return exact;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && fits(path(e->d_name))) {
            found = path(e->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}

// A name that does not exist yet is fine; a failure other than ENOENT counts as not replaceable.
bool HostReplaceable(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

HostOutputFile::~HostOutputFile() {
    Abandon();
}

// May be called in any state and repeatedly. After a successful Commit both the stream and the
// temporary name are empty, so nothing is removed.
void HostOutputFile::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    error_ = 0;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool HostOutputFile::Open(const std::string& path, std::string* why) {
    Abandon();
    path_ = path;
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        *why = NotReplaced(st);
        return false;
    }
    if (!exists && errno != ENOENT) {
        *why = std::strerror(errno);
        return false;
    }
    const std::string folder = FolderOf(path);
    static thread_local std::random_device random;   // outputs are written from several threads
    int fd = -1;
    // O_EXCL makes the open fail with EEXIST when the random name is taken, and only then is
    // another name tried. Other errors, such as a missing folder, would come again and end the
    // loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        char name[32];
        std::snprintf(name, sizeof name, "/.jqtmp-%08x", unsigned(random()));
        temporary_ = folder + name;
        fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *why = std::strerror(errno);
        temporary_.clear();
        return false;
    }
    if (exists) fchmod(fd, st.st_mode & 0777);   // the replaced file's permissions, without set-id bits
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        *why = std::strerror(errno);
        close(fd);
        Abandon();
        return false;
    }
    return true;
}

bool HostOutputFile::Write(const void* data, size_t size) {
    bool ok = file_ != nullptr && (size == 0 || std::fwrite(data, 1, size, file_) == size);
    // The first error is kept, so that Commit reports the cause and not a later consequence.
    if (!ok && error_ == 0) error_ = errno;
    return ok;
}

bool HostOutputFile::Commit(std::string* why) {
    if (file_ == nullptr) {
        *why = "not open";
        return false;
    }
    // Cleared so that an old errno is not reported; if only the stream's error flag is set, the
    // error stays 0 and Reason says "write error".
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int error = error_ ? error_ : errno;
    // Closing can bring the last write error to light, so its result counts too, but it does not
    // hide an earlier failure.
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    file_ = nullptr;
    struct stat st;
    // Looked at again because the target may have become a link or a device since Open, and rename
    // would replace it.
    if (ok && lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = NotReplaced(st);
        Abandon();
        return false;
    }
    if (ok && rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        *why = Reason(error);
        Abandon();
        return false;
    }
    // The temporary name no longer exists; forgetting it keeps the destructor from unlinking it.
    temporary_.clear();
    return true;
}

bool HostWriteFile(const std::string& path, const void* data, size_t size, std::string* why) {
    HostOutputFile file;
    if (!file.Open(path, why)) return false;
    // The result can be ignored here: a failed fwrite leaves the stream's error flag set, and
    // Commit checks that.
    file.Write(data, size);
    return file.Commit(why);
}

// Makes one level only; the parent must exist. A folder that is already there counts as success,
// and a link to one only when linkAllowed is set, since lstat otherwise sees the link itself.
bool HostMakeFolder(const std::string& path, std::string* why, bool linkAllowed) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if ((linkAllowed ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *why = "a symbolic link; nothing is written through it";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = "exists and is not a folder";
        return false;
    }
    return true;
}
