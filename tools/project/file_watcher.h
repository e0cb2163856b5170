// SPDX-License-Identifier: GPL-2.0-or-later
// Folders watched with inotify: which files in them were written, moved in or removed.
#pragma once
#include <string>
#include <vector>

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }   // readable when something changed
    // Watches exactly these folders from now on (those that exist).
    void Watch(const std::vector<std::string>& folders);
    // The paths that changed since the last call, as FOLDER/NAME; empty when none.
    std::vector<std::string> Changes();

private:
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> watches_;   // descriptor, folder
};
