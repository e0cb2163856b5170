// SPDX-License-Identifier: GPL-2.0-or-later
// The live reader beside an exported site: the web build's reader (make web) copied into
// DIR/live/, with the issue in DIR/live/issue/ as the reader's page fetches it: an archive as
// jq_ruvo.dat, a folder of loose files under data/, each named in files.txt.
#pragma once
#include <filesystem>
#include <string>

constexpr const char* LIVE_FOLDER = "live";

// The link from a page of the site (a file name in DIR) to the live reader, whose page links
// back to it; `at` ("reader.jqa/2", a document and its page) is where the reader should open,
// in the address's fragment, straight away (its setup screen passed, without its intro). `prefix` is the link up to the page's name, for a reader elsewhere
// (several sites share one); empty: DIR/live/'s, "live/index.html?back=../".
std::string LiveHref(const std::string& page, const std::string& at = "", const std::string& prefix = "");

// `reader` is the web build's site (build-web/site); false with a reason when it is not one.
bool CheckLiveReader(const std::filesystem::path& reader, std::string* error);

// Copies the files of the checked `reader`, but not its own issue, and the issue. False with a
// reason when a file cannot be written.
bool WriteLiveReader(const std::filesystem::path& reader, const std::filesystem::path& source, bool folder,
                     const std::filesystem::path& out, std::string* error);
