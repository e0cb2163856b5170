// SPDX-License-Identifier: GPL-2.0-or-later
// The 80 x 25 text screen of mode 3: character and attribute bytes at B800:0000.
#pragma once
#include <cstdint>

constexpr int kTextColumns = 80, kTextRows = 25;
constexpr uint16_t kTextSegment = 0xB800;

void TextSetCursor(int column, int row);
void TextGetCursor(int* column, int* row);
void TextClear(uint8_t attribute);
