// SPDX-License-Identifier: GPL-2.0-or-later
// What the reader's host main makes of its command line before the machine starts: the help and
// the version, the issue to read and the folder it is served from.
#pragma once
#include <string>
#include <vector>

#include "machine/machine.h"

struct ReaderCommand {
    enum What { kRun, kHelp, kVersion, kRefused };
    What what = kRun;
    std::string error;                      // kRefused: why, one line
    std::string issue;                      // the argument that names a folder or file; empty when none does
    std::vector<std::string> programArgs;   // the program's name, then every other argument
    // Arguments that look like a path (a slash, or a name ending in ".dat") but name nothing:
    // one line each, said when the program fails for want of its files.
    std::vector<std::string> notFound;
};

// -h, --help and --version answer at once. An argument that names an existing folder or file is
// the issue, unless it is an intro switch or starts with '-'; every other argument goes to the
// program untouched, which ignores all but the intro switches. Two arguments that both name an
// issue are refused.
ReaderCommand ReadReaderCommand(int argc, char** argv);

std::string ReaderUsage();

// Where the issue is read from.
struct IssuePlace {
    DriveConfig drive;
    std::string name;      // for the window's title: the issue's folder or archive, quoted
    std::string note;      // a line for standard error, or empty
};

// `issue` as given (a folder holding an issue, or the path of its archive, under any name), or
// empty: the current folder when it holds an issue, else (when `sampleAllowed`) the sample issue
// installed beside `executable`, else the current folder all the same. False with a message
// when the issue named is not there.
bool FindIssue(const std::string& issue, const std::string& executable, bool sampleAllowed, IssuePlace* place,
               std::string* error);

// The installed sample issue's archive: PREFIX/JQ_INSTALL_SAMPLE_ISSUE, where PREFIX is the
// executable's folder less JQ_INSTALL_BINDIR. Empty when the executable is not installed so
// or the archive is not there.
std::string SampleIssue(const std::string& executable);
