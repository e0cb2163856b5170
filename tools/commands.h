// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of jqtool. Each gets argv[0] = its own name; 0 on success, 1 with one line on
// standard error otherwise.
#pragma once

int CmdPack(int argc, char** argv);
int CmdList(int argc, char** argv);
int CmdUnpack(int argc, char** argv);
int CmdPng2Btm(int argc, char** argv);
int CmdBtm2Png(int argc, char** argv);
int CmdFont(int argc, char** argv);
int CmdDoc(int argc, char** argv);
int CmdDump(int argc, char** argv);
int CmdRender(int argc, char** argv);
int CmdCheck(int argc, char** argv);
int CmdExport(int argc, char** argv);
int CmdBuild(int argc, char** argv);
int CmdNew(int argc, char** argv);
int CmdPreview(int argc, char** argv);
int CmdLibrary(int argc, char** argv);

// Shared by the commands: a one-line error "jqtool CMD: message" on standard error; returns 1.
int ToolError(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));
// True when argv holds "--help" or "-h" after the command name.
bool WantsHelp(int argc, char** argv);
// Prints the command's usage line(s) from the table to standard output; returns 0.
int PrintUsage(const char* command);
