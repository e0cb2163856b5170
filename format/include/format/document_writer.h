// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a document: the header (first word 0, the page count, the title in its 80 bytes), the
// page table in the order of the pages given, then each page's record (text offset, pictures,
// end marker, links, end marker) followed by its text. Names and the title are cut to their
// fields; one that fills its field leaves no room for the NUL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/document.h"

struct DocumentPage {
    int32_t number;
    std::vector<uint8_t> text;   // written as given: its end code included
    std::vector<PictureRecord> pictures;
    std::vector<LinkRecord> links;
};

std::vector<uint8_t> WriteDocument(const std::string& title, int32_t pageCount,
                                   const std::vector<DocumentPage>& pages);

// Page `page` (the first entry of its number, found as the viewer finds it) gets a new record,
// written at the document's end, with these pictures and links and the old record's text; the
// old record stays where it is, for the pages that share it. False when there is no such page,
// its record's text offset cannot be read, or the document would pass 2 GiB.
bool ReplacePageRecord(std::vector<uint8_t>* doc, int32_t page, const std::vector<PictureRecord>& pictures,
                       const std::vector<LinkRecord>& links);
