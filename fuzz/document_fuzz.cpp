// SPDX-License-Identifier: GPL-2.0-or-later
// The document: CDocument::Open of every page the table names and of pages 0, -1 and 1000, every
// link followed, then Back, NextPage and PreviousPage, with small fonts and pictures in data/.
#include <cstring>

#include "format/archive.h"
#include "format/byte_view.h"
#include "format/document.h"
#include "fuzz/fuzz_support.h"
#include "res/resource.h"
#include "viewer/document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::WriteFixtures();
    return 0;
}

namespace {

// Link targets that exist in data/; any other name would end the program, as designed.
bool Known(const char* name) {
    return ResourceNamesMatch(name, "fuzz.jqa") || ResourceNamesMatch(name, "other.jqa");
}

void Exercise(CDocument& document, const ByteView& bytes) {
    document.Open("fuzz.jqa", 1, 0);
    // The page numbers of the table, as far as the bytes go (at most 64 of them).
    for (size_t at = DOC_PAGE_TABLE_AT, n = 0; bytes.Has(at, DOC_PAGE_ENTRY_BYTES) && n < 64;
         at += DOC_PAGE_ENTRY_BYTES, n++) {
        int32_t page = 0;
        bytes.I32(at, &page);
        document.Open("fuzz.jqa", page, 0);
    }
    for (int32_t page : {0, -1, 1000, 2}) document.Open("fuzz.jqa", page, 1);

    // Every link of the page shown, each from a fresh copy of the table, with the history on.
    Link links[DOC_LINKS];
    std::memcpy(links, document.links, sizeof links);
    for (const Link& link : links) {
        if (std::memchr(link.name, 0, sizeof link.name) == nullptr) __builtin_trap();
        if (link.page == 0 || !Known(link.name)) continue;
        document.Open(link.name, link.page, 1);
        document.NextPage();
        document.PreviousPage();
    }
    for (int k = 0; k < 4; k++) document.Back();
    document.NextPage();
    document.PreviousPage();
    if (document.CurrentPage() != 0 && document.Title() == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::WriteFile("data/fuzz.jqa", data, size)) return 0;
    CResource resource;
    if (resource.Open(nullptr) != 1) __builtin_trap();
    ByteView bytes(data, size);
    fuzz::Survives([&] {
        CDocument document;
        document.LoadFonts(&resource);
        Exercise(document, bytes);
        document.ReleaseFonts();
    });
    resource.Close();
    return 0;
}
