// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool export's work on an open issue: every page of every document the reader can reach, drawn
// by the reader's own CDocument over the panel as a picture, and written as an HTML page with its
// links as anchors over the picture and its text reflowed beneath; modules as Ogg Vorbis; an
// index, the site's icon, a sitemap, the search index and compressed copies.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tools/export/export_issue.h"

// `names`: every name the issue holds. The command's status, with its messages on standard error.
int ExportSite(CResource* resource, const ExportOptions& options, const std::vector<std::string>& names,
               const std::filesystem::path& out);
