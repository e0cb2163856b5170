// SPDX-License-Identifier: GPL-2.0-or-later
// What is wrong with an issue's archive, for the host to say when the program could not fetch
// what it needed: the program itself ends silently with status 1.
#pragma once
#include <string>

// One line naming the first problem of the archive at `path`: not an archive at all, or entries
// that cannot be fetched; empty when every entry can be fetched or `path` is empty.
std::string ArchiveProblem(const std::string& path);
