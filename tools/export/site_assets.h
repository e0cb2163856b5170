// SPDX-License-Identifier: GPL-2.0-or-later
// The stylesheet and the script that every page of the web edition shares: site.css and site.js
// beside this file, built into jqtool.
#pragma once
#include <string>

const std::string& SiteStylesheet();
const std::string& SiteScript();
