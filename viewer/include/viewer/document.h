// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument: the document viewer. Renders one page of a ".jqa" document with the five bitmap
// fonts into three pictures the shell shows as keyed sprites, keeps the page's link table and
// a history of up to 100 pages left.
#pragma once
#include <cstdint>

#include "format/document.h"
#include "format/font_cells.h"
#include "video/picture.h"

class CResource;

// A font: one 10 x 13 RGB565 cell per character and one advance byte per character, both
// borrowed from CResource. The byte counts bound every read.
struct Font {
    const uint8_t* glyphs;
    const uint8_t* widths;
    int32_t glyphBytes;
    int32_t widthBytes;
};

// An entry of the link table, in screen coordinates. A point is inside when strictly between
// both pairs of bounds. Page 0 marks a music link.
struct Link {
    int32_t x1, y1, x2, y2;
    int32_t page;
    char name[DOC_NAME_BYTES];
};

struct HistoryEntry {
    char name[DOC_NAME_BYTES];
    int32_t page;
    HistoryEntry* newer;
    HistoryEntry* older;
};

constexpr int DOC_HISTORY = 100;

class CDocument {
public:
    CDocument();     // no document, empty history, three blank pictures
    ~CDocument();    // frees the history and the pictures; the document is not given back

    // Fonts: fetched once after the archive is open, given back once at the end.
    void LoadFonts(CResource* resource);
    void ReleaseFonts();
    // Draws text from the target's top-left corner; every byte before the NUL is a character.
    void DrawString(Picture* target, const Font& font, const char* text);

    // Shows a page; flag 1 first pushes the page being left on the history.
    void Open(const char* name, int32_t page, int32_t flag);
    void DrawTitle();
    void DrawPageCounter();
    int32_t CurrentPage() const;
    int32_t PageCount() const;
    const char* Title() const;   // nullptr before the first Open

    void NextPage();
    void PreviousPage();
    void Back();
    void PushHistory(const char* name, int32_t page);
    bool PopHistory(char name[DOC_NAME_BYTES], int32_t* page);

    Picture* pagePicture;
    Picture* titlePicture;
    Picture* counterPicture;
    int32_t currentPage;
    char documentName[64];
    const uint8_t* document;
    int32_t documentLength;
    char title[DOC_TITLE_BYTES]; // the header's title, cut at its NUL or at 79 characters

    CResource* resource;
    Font fonts[FONT_COUNT];
    Font currentFont;

    Link links[DOC_LINKS];

    HistoryEntry* historyNewest;
    HistoryEntry* historyOldest;
    int32_t historyCount;

private:
    void Glyph(Picture* target, const Font& font, uint8_t c, int64_t* x, int64_t y);
    void DrawText(int32_t offset);
    void DrawPictures(int32_t record, int32_t* linksAt);
    void FillLinks(int32_t offset);
};
