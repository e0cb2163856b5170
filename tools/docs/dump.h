// SPDX-License-Identifier: GPL-2.0-or-later
// The listing behind `jqtool dump`: header, page table, and per page record its text codes,
// pictures and links. Damaged documents are listed as far as their bytes go.
//
// A record that several pages share is listed once, and so is a text; a text is listed as far
// as PAGE_TEXT_MOST_BYTES, the pictures as far as the reader draws them (DOC_PICTURES) and the
// links as far as the link table holds them (DOC_LINKS), the rest counted. The whole listing,
// and the records looked through for it, stop at DUMP_MOST_BYTES.
#pragma once
#include <cstddef>
#include <string>

#include "format/byte_view.h"
#include "tools/codepage/code_page.h"

constexpr size_t DUMP_MOST_BYTES = 64u << 20;

// Whether the viewer could show the bytes as a document: a header, a page count of 1 to 999, and
// page 1 in the page table with its record inside. False with the reason otherwise.
bool IsDocument(ByteView doc, std::string* why);

// How characters above 127 are listed: in `page` when there is one (the listing says so, with
// `origin`, where its name came from), else as \xNN.
struct DumpCodePage {
    const CodePage* page = nullptr;
    std::string origin;
};

// False when the listing reached DUMP_MOST_BYTES and was cut there (its last line says so).
bool DumpDocument(ByteView doc, const std::string& name, const DumpCodePage& codePage, std::string* listing);
