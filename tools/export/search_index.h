// SPDX-License-Identifier: GPL-2.0-or-later
// The site's search index, made by Pagefind (a static search library: an index in chunks that the
// browser fetches as a query needs them, searched with WebAssembly, no server code) after the
// pages are written. Pagefind is a program of its own (npm's `pagefind`), run here when found.
#pragma once
#include <string>
#include <vector>

// The folder the index goes into, inside the site.
constexpr const char* SEARCH_FOLDER = "pagefind";

// The program to run: `given` when not empty (a path, or a name looked up on the PATH), else
// `pagefind` or `pagefind_extended` on the PATH; empty when there is none.
std::string FindPagefind(const std::string& given);

// Indexes the HTML pages of `site` (the pages' data-pagefind-body, in the language of each page's
// lang) into site/pagefind/. False with a one-line reason when it cannot run or fails.
bool RunPagefind(const std::string& program, const std::string& site, std::string* why);
// Pagefind with these arguments (after the program's name); false with a one-line reason.
bool RunPagefind(const std::string& program, const std::vector<std::string>& arguments, std::string* why);
