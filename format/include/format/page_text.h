// SPDX-License-Identifier: GPL-2.0-or-later
// A page's text: single-byte codes read up to the end code. 2, 3, 4, 6 and 7 select fonts 1 to 5;
// 13 starts a new line; 5 does nothing; 9 does nothing and takes the four bytes behind it with
// it, unread; every other byte is a character, drawn at the pen, which then moves right by the
// character's width. The pen starts at page column 8 with the first line's cells on rows 5 to 17;
// a new line moves it back to column 8 and down by the cell height.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_view.h"
#include "format/font_cells.h"

constexpr uint8_t TEXT_END = 255, TEXT_NEW_LINE = 13, TEXT_NOTHING = 5, TEXT_SKIP = 9;
constexpr size_t TEXT_SKIP_BYTES = 5;   // the code and the four bytes behind it
constexpr uint8_t TEXT_FONT_CODES[FONT_COUNT] = {2, 3, 4, 6, 7};
constexpr int TEXT_LEFT = 8, TEXT_TOP = 5;
constexpr int TEXT_LINE_HEIGHT = GLYPH_HEIGHT;
// The most text bytes the tools read of one page. 24 lines show at most 623 characters each
// apart (pen columns 8 to 630), so a page that shows every character it holds needs some 15,000
// character codes and as many font codes; anything past 64 KiB cannot show and is not read.
constexpr size_t PAGE_TEXT_MOST_BYTES = 65536;

// The font (1 to 5) that a code selects; 0 for any other code.
inline int TextCodeFont(uint8_t code) {
    for (int f = 0; f < FONT_COUNT; f++)
        if (TEXT_FONT_CODES[f] == code) return f + 1;
    return 0;
}

enum TextCodeKind { TEXT_CHARACTER, TEXT_FONT, TEXT_LINE, TEXT_PASS };   // TEXT_PASS: 5 and 9

struct TextCode {
    TextCodeKind kind;
    uint8_t byte;
    int font;     // TEXT_FONT: the font it selects, 1 to 5
    size_t at;    // the code's offset in the document
};

struct TextPen {
    int64_t x = TEXT_LEFT, y = TEXT_TOP;   // the next cell's left column and top row
    int line = 1;
};

enum TextWalkEnd {
    TEXT_ENDED,     // at the end code
    TEXT_RAN_OUT,   // the document ended first
    TEXT_OUTSIDE,   // the offset is not inside the document: nothing was read
    TEXT_CUT,       // the limit came first
};

// Replays the text at `offset` as the viewer does: visit(code, pen) for every code before the end
// code, with the pen where it stands before the code acts. A character's visitor moves pen.x by
// the width it draws with; the walk moves the pen for TEXT_LINE after the visit. Nothing is read
// outside `doc`, and no code that starts `limit` bytes or more past `offset`.
template <class Visit>
TextWalkEnd WalkPageText(const ByteView& doc, int32_t offset, size_t limit, Visit&& visit) {
    if (offset < 0 || static_cast<size_t>(offset) >= doc.Size()) return TEXT_OUTSIDE;
    TextPen pen;
    for (size_t at = static_cast<size_t>(offset);;) {
        uint8_t byte;
        if (!doc.U8(at, &byte)) return TEXT_RAN_OUT;
        if (at - static_cast<size_t>(offset) >= limit) return byte == TEXT_END ? TEXT_ENDED : TEXT_CUT;
        if (byte == TEXT_END) return TEXT_ENDED;
        TextCode code{TEXT_CHARACTER, byte, TextCodeFont(byte), at};
        if (code.font)
            code.kind = TEXT_FONT;
        else if (byte == TEXT_NEW_LINE)
            code.kind = TEXT_LINE;
        else if (byte == TEXT_NOTHING || byte == TEXT_SKIP)
            code.kind = TEXT_PASS;
        visit(static_cast<const TextCode&>(code), pen);
        if (code.kind == TEXT_LINE) {
            pen.x = TEXT_LEFT;
            pen.y += TEXT_LINE_HEIGHT;
            pen.line++;
        }
        at += byte == TEXT_SKIP ? TEXT_SKIP_BYTES : 1;
    }
}
// The whole text, as the viewer reads it.
template <class Visit>
TextWalkEnd WalkPageText(const ByteView& doc, int32_t offset, Visit&& visit) {
    return WalkPageText(doc, offset, SIZE_MAX, visit);
}
