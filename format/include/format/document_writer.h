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
