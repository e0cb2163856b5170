// CResource reads through the machine's run-time, so the commands that draw through the reader's
// own classes power a headless machine on a virtual clock and work in a scratch folder that shows
// SOURCE the way the reader sees its files: an archive as "issue.dat", a folder of loose files as
// "data". The scratch folder goes when Stop is called or the process ends, also when CResource
// ends it.
#pragma once
#include <filesystem>
#include <string>

class ScratchMachine {
public:
    // `pattern` is the scratch folder's mkdtemp pattern; `shown` names SOURCE in messages.
    // 0, or ToolError's status for `command` with nothing left behind.
    int Start(const char* command, const std::filesystem::path& source, bool folder, const std::string& pattern,
              const char* shown);
    // The name for CResource::Open: "issue.dat", or nullptr for loose files.
    const char* ArchiveName() const { return folder_ ? nullptr : "issue.dat"; }
    // Machine off, back to the folder Start left, scratch folder removed: `status`, or ToolError's.
    int Stop(int status);

private:
    const char* command_ = "";
    bool folder_ = false;
    std::filesystem::path home_;
};
