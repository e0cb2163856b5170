// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-ins for letters and signs a code page lacks, as writers have long typed them on machines
// that had no such key: '-' for a dash, '"' for typographic quotes, 'a' for 'à', "oe" for 'œ'.
#pragma once
#include <string>

#include "tools/codepage/code_page.h"

// The stand-in for `c` (plain ASCII), or empty when there is none (a Greek or Cyrillic letter).
std::string StandIn(char32_t c);

// The message for `c`, which `page` lacks: "'–' (U+2013) is not in code page 852" and `about`
// (", which the text screen shows"), and, where it has a stand-in, how to write it or let
// `option` (how the caller turns transliteration on, e.g. "'transliterate: yes' in issue.txt")
// write it.
std::string NotInCodePage(char32_t c, const CodePage& page, const std::string& option, const std::string& about = "");
// The warning for `c` written as its stand-in.
std::string WrittenAsStandIn(char32_t c, const CodePage& page, const std::string& standIn);

// The kind of that warning, as a manifest accepts it.
constexpr const char* STAND_IN_KIND = "transliterated";
