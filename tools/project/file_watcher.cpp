// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/file_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Reports changed files through a nonblocking inotify descriptor opened here and closed in the
// destructor. Watch replaces the whole set of folders, and Changes drains the queued events,
// matching each one's descriptor to its folder to rebuild the path. A burst of events on one file
// gives its path once.
FileWatcher::FileWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) close(fd_);
}

void FileWatcher::Watch(const std::vector<std::string>& folders) {
    if (fd_ < 0) return;
    for (const auto& [wd, folder] : watches_) inotify_rm_watch(fd_, wd);
    watches_.clear();
    // Editors save by writing in place or by moving a new file over the old one.
    const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;
    for (const std::string& folder : folders) {
        int wd = inotify_add_watch(fd_, folder.c_str(), mask);
        // The kernel returns the same descriptor for a folder named twice, so the first spelling
        // is kept and an event gives one path.
        if (wd >= 0 && std::none_of(watches_.begin(), watches_.end(), [&](const auto& w) { return w.first == wd; }))
            watches_.emplace_back(wd, folder);
    }
}

std::vector<std::string> FileWatcher::Changes() {
    std::vector<std::string> out;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (char* p = buffer; p < buffer + n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            // Events without a name concern the watch itself, such as the notice that it was
            // removed.
            if (e->len == 0) continue;
            for (const auto& [wd, folder] : watches_)
                if (wd == e->wd) {
                    std::string path = folder + "/" + e->name;
                    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
                }
        }
    }
    return out;
}
