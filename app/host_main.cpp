// SPDX-License-Identifier: GPL-2.0-or-later
// The process's entry: the reader runs on the virtual PC. Here the host answers --help and
// --version, finds the issue and makes its folder the program's drive, and sets what the window
// does for the reader: its title and screenshot names, closing it as the reader's confirmed exit
// (Esc twice, with machine time running free until the reader has ended: the rest of an intro
// takes well under a second; power off after ten), the wheel as Up and Down; and the text
// screen's code page, the issue's.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/host_code_page.h"
#include "app/host_command_line.h"
#include "app/host_icon.h"
#include "app/host_issue_files.h"
#include "app/main.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
    ReaderCommand command = ReadReaderCommand(argc, argv);
    switch (command.what) {
        case ReaderCommand::kHelp: std::fputs(ReaderUsage().c_str(), stdout); return 0;
        case ReaderCommand::kVersion: std::puts("jqreader " JQ_VERSION); return 0;
        case ReaderCommand::kRefused: std::fprintf(stderr, "%s\n", command.error.c_str()); return 2;
        case ReaderCommand::kRun: break;
    }
    std::error_code ignored;
    std::string executable = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    IssuePlace place;
    std::string error;
    // An issue named that is not there is never replaced by the sample.
    if (!FindIssue(command.issue, executable, command.notFound.empty(), &place, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!place.note.empty()) std::fprintf(stderr, "%s\n", place.note.c_str());

    MachineConfig config;
    config.drive = place.drive;
    config.codePage = IssueTextCodePage(place.drive);   // JQ_CODEPAGE may say otherwise
    config.window.title = place.name + " - jqreader";
    // The program ends silently when it cannot fetch what it needs; the host says what was wrong
    // with the issue it was given.
    config.failureNote = [notFound = command.notFound, drive = place.drive](int) {
        std::string lines;
        for (const std::string& line : notFound) lines += line + "\n";
        std::string problem = IssueFiles(drive).ArchiveProblem();
        if (!problem.empty()) lines += problem + "\n";
        return lines;
    };
    config.window.shotPrefix = "jqreader";
    config.window.iconPng.assign(kWindowIconPng, kWindowIconPng + kWindowIconPng_size);
    config.window.closeKeys = {"Esc", "Esc"};
    config.window.closeGraceSeconds = 10;
    config.window.wheelUp = "Up";
    config.window.wheelDown = "Down";
    config.window.stateName = "jqreader";
    std::vector<char*> args;
    for (std::string& a : command.programArgs) args.push_back(a.data());
    args.push_back(nullptr);
    return RunMachine(ReaderMain, int(args.size()) - 1, args.data(), config);
}
