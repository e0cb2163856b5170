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

constexpr size_t DUMP_MOST_BYTES = 64u << 20;

// False when the listing reached DUMP_MOST_BYTES and was cut there (its last line says so).
bool DumpDocument(ByteView doc, const std::string& name, std::string* listing);
