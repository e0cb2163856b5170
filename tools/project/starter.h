// SPDX-License-Identifier: GPL-2.0-or-later
// `jqtool new`: a starter issue project that builds and checks clean as it is. Placeholder
// pictures of the reader's own sizes with their places and roles drawn on them, five fonts from
// DejaVu, the contents, help, music and hidden-corner documents and a first article, two small
// tunes, a closing text, and a README of the project's own.
#pragma once
#include <string>
#include <vector>

// Writes the project into `dir`, which must not exist or be empty. False with *error; *notes
// gets what the maker should know (a font that was not found, so the pictures are unlettered).
bool WriteStarterProject(const std::string& dir, std::vector<std::string>* notes, std::string* error);
