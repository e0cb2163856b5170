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
    std::string issue;                      // the ISSUE argument; empty when none was given
    std::vector<std::string> programArgs;   // the program's name, then every other argument
};

// -h, --help and --version answer at once; the intro switches go to the program, and so does
// anything else that starts with '-'; the one argument left is the issue.
ReaderCommand ReadReaderCommand(int argc, char** argv);

std::string ReaderUsage();

// Where the issue is read from.
struct IssuePlace {
    DriveConfig drive;
    std::string name;   // for the window's title: the issue's folder or archive
    std::string note;   // a line for standard error, or empty
};

// `issue` as given (a folder holding an issue, or the path of its archive, under any name), or
// empty: the current folder when it holds an issue, else the sample issue installed beside
// `executable`, else the current folder all the same. False with a message when the issue named
// is not there.
bool FindIssue(const std::string& issue, const std::string& executable, IssuePlace* place, std::string* error);

// The installed sample issue's archive: PREFIX/JQ_INSTALL_SAMPLE_ISSUE, where PREFIX is the
// executable's folder less JQ_INSTALL_BINDIR. Empty when the executable is not installed so
// or the archive is not there.
std::string SampleIssue(const std::string& executable);
