// SPDX-License-Identifier: GPL-2.0-or-later
// The issue's code page, found by the host before the machine starts, for the machine's text
// screen and console: a Czech issue says goodbye on a text screen set to 852, as a DOS PC set up
// for Czech had it. The reader itself never asks for the entry.
#pragma once
#include <string>

#include "machine/machine.h"

// The name in the issue's "codepage.txt" as the reader would fetch it from `drive` (from the
// archive, else from data/), without the line's end; false when there is none to read.
bool ReadIssueCodePage(const DriveConfig& drive, std::string* name);

// The text screen's code page for that issue: its own when the machine has a font for it, else 437.
int IssueTextCodePage(const DriveConfig& drive);
