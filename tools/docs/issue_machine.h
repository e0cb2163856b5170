// SPDX-License-Identifier: GPL-2.0-or-later
// CResource reads through the machine's run-time, so the commands that draw through the reader's
// own classes run them on a headless machine with a virtual clock whose drive holds SOURCE and
// nothing else, the way the reader sees its files: an archive as "issue.dat", a folder of loose
// files as "data". The machine is on for the object's life.
#pragma once
#include <filesystem>

class IssueMachine {
public:
    IssueMachine(const std::filesystem::path& source, bool folder);
    ~IssueMachine();
    IssueMachine(const IssueMachine&) = delete;
    IssueMachine& operator=(const IssueMachine&) = delete;

    // The name for CResource::Open: "issue.dat", or nullptr for loose files.
    const char* ArchiveName() const { return folder_ ? nullptr : "issue.dat"; }

private:
    bool folder_;
};
