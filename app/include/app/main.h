// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's main: the whole run, from the command line to the closing text.
#pragma once

// 0 (also after a failed start-up, which prints its own message); a resource that cannot be
// fetched ends the program with status 1 from inside.
int ReaderMain(int argc, char** argv);
