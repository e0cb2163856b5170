// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen of mode 3: cells at B800:0000, a cursor, and the teletype output.
#include "machine/text_screen.h"

#include <algorithm>
#include <cstring>

#include "machine/memory.h"
#include "text_output.h"

namespace {

// Keeps the cursor and writes bytes into the text cells, each a character followed by its
// attribute. The cursor always lies on a cell: TextSetCursor clamps it, and NewLine scrolls
// instead of letting the row pass the last one. TextPutByte relies on this when it turns the
// cursor into an address.
int g_column = 0, g_row = 0;

uint8_t* Cells() { return RealPtr(kTextSegment, 0); }

void Scroll() {
    uint8_t* cells = Cells();
    // Source and destination overlap by all but one row, so this must be memmove.
    std::memmove(cells, cells + kTextColumns * 2, (kTextRows - 1) * kTextColumns * 2);
    uint8_t* last = cells + (kTextRows - 1) * kTextColumns * 2;
    for (int i = 0; i < kTextColumns; ++i) {
        last[i * 2] = ' ';
        last[i * 2 + 1] = 0x07;
    }
}

void NewLine() {
    g_column = 0;
    if (++g_row == kTextRows) {
        Scroll();
        g_row = kTextRows - 1;
    }
}

}  // namespace

void TextSetCursor(int column, int row) {
    g_column = std::clamp(column, 0, kTextColumns - 1);
    g_row = std::clamp(row, 0, kTextRows - 1);
}

void TextGetCursor(int* column, int* row) {
    *column = g_column;
    *row = g_row;
}

void TextClear(uint8_t attribute) {
    uint8_t* cells = Cells();
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = attribute;
    }
    g_column = g_row = 0;
}

namespace machine {

void TextPutByte(uint8_t byte) {
    switch (byte) {
        case 0x07: return;   // bell
        case 0x08:
            // Backspace moves the cursor without erasing, and does not climb to the row above.
            if (g_column > 0) --g_column;
            return;
        case 0x09:
            // At least one space is written: from column 3 five of them reach column 8, from
            // column 8 eight reach 16. A wrap to column 0 also ends the loop.
            do TextPutByte(' ');
            while (g_column % 8 != 0);
            return;
        case 0x0A: NewLine(); return;
        case 0x0D: g_column = 0; return;
        default: break;
    }
    uint8_t* cell = Cells() + (g_row * kTextColumns + g_column) * 2;
    cell[0] = byte;
    cell[1] = 0x07;
    if (++g_column == kTextColumns) NewLine();
}

}  // namespace machine
