// SPDX-License-Identifier: GPL-2.0-or-later
// The page-text walker: codes, the pen, and where a walk stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/page_text.h"

namespace {

// One line per visit: "F2", "L", "P9", or "c@x,y" for a character; every character advances 6.
struct Walk {
    std::vector<std::string> seen;
    TextWalkEnd end;
};

// The visitor gets the pen by reference and moves it itself: the 6 added after a character shows
// up as the x of the next one. The return to the left edge and the step down after a line break
// come from the walker, so the recorded positions test both sides.
Walk WalkOf(const std::vector<uint8_t>& bytes, int32_t offset = 0) {
    Walk walk;
    walk.end = WalkPageText(ByteView(bytes.data(), bytes.size()), offset, [&](const TextCode& code, TextPen& pen) {
        switch (code.kind) {
            case TEXT_FONT: walk.seen.push_back("F" + std::to_string(code.font)); break;
            case TEXT_LINE: walk.seen.push_back("L"); break;
            case TEXT_PASS: walk.seen.push_back("P" + std::to_string(code.byte)); break;
            case TEXT_CHARACTER:
                walk.seen.push_back(std::to_string(code.byte) + "@" + std::to_string(pen.x) + "," + std::to_string(pen.y));
                pen.x += 6;
                break;
        }
    });
    return walk;
}

using Seen = std::vector<std::string>;

// H is 72 at x 8 and i is 105 at 14. Code 13 puts the pen back to x 8 and takes y from 5 to 18.
// The closing 255 ends the walk without a visit.
TEST(PageText, FontsCharactersAndLines) {
    // H and i in font 1 on the first line, x in font 2 on the second.
    Walk walk = WalkOf({2, 'H', 'i', 13, 3, 'x', 255});
    EXPECT_EQ(walk.end, TEXT_ENDED);
    EXPECT_EQ(walk.seen, (Seen{"F1", "72@8,5", "105@14,5", "L", "F2", "120@8,18"}));
}

TEST(PageText, CodesThatDrawNothing) {
    struct Case {
        std::vector<uint8_t> bytes;
        Seen seen;
        TextWalkEnd end;
    } cases[] = {
        // 9 takes four bytes with it, whatever they hold.
        {{9, 13, 255, 13, 255, 'a', 255}, {"P9", "97@8,5"}, TEXT_ENDED},
        {{5, 'a', 5, 255}, {"P5", "97@8,5", "P5"}, TEXT_ENDED},
        // 10 is a character, only 13 a line break.
        {{13, 10, 255}, {"L", "10@8,18"}, TEXT_ENDED},
        {{0, 1, 8, 254, 255}, {"0@8,5", "1@14,5", "8@20,5", "254@26,5"}, TEXT_ENDED},
        {{6, 7, 4, 255}, {"F4", "F5", "F3"}, TEXT_ENDED},
        {{255}, {}, TEXT_ENDED},
        {{'a', 'b'}, {"97@8,5", "98@14,5"}, TEXT_RAN_OUT},
        {{'a', 9, 255, 255}, {"97@8,5", "P9"}, TEXT_RAN_OUT},
    };
    for (const Case& c : cases) {
        Walk walk = WalkOf(c.bytes);
        EXPECT_EQ(walk.seen, c.seen) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(walk.end, c.end) << ::testing::PrintToString(c.bytes);
    }
}

// With two bytes, 2 is the first offset outside. Offset 1 is still inside and lands on the 255, so
// that walk ends normally.
TEST(PageText, OffsetOutsideReadsNothing) {
    std::vector<uint8_t> bytes = {'a', 255};
    for (int32_t offset : {-1, 2, 3, INT32_MIN}) {
        Walk walk = WalkOf(bytes, offset);
        EXPECT_EQ(walk.end, TEXT_OUTSIDE) << offset;
        EXPECT_TRUE(walk.seen.empty()) << offset;
    }
    EXPECT_EQ(WalkOf(bytes, 1).end, TEXT_ENDED);
}

TEST(PageText, LineNumbersAndRows) {
    std::vector<int> lines, rows;
    std::vector<uint8_t> bytes = {'a', 13, 13, 'b', 255};
    WalkPageText(ByteView(bytes.data(), bytes.size()), 0, [&](const TextCode& code, TextPen& pen) {
        if (code.kind == TEXT_CHARACTER) lines.push_back(pen.line), rows.push_back(int(pen.y));
    });
    EXPECT_EQ(lines, (std::vector<int>{1, 3}));
    EXPECT_EQ(rows, (std::vector<int>{TEXT_TOP, TEXT_TOP + 2 * TEXT_LINE_HEIGHT}));
}

// Fonts count from 1 and the table from 0, and a result of 0 means the byte is no font code.
// Counting over all 256 bytes proves that no code outside the table selects a font.
TEST(PageText, FontCodesBothWays) {
    for (int font = 1; font <= FONT_COUNT; font++) EXPECT_EQ(TextCodeFont(TEXT_FONT_CODES[font - 1]), font);
    int fonts = 0;
    for (int code = 0; code < 256; code++) fonts += TextCodeFont(uint8_t(code)) != 0;
    EXPECT_EQ(fonts, FONT_COUNT);
    EXPECT_EQ(TextCodeFont(5), 0);
}

// Cells start at the space and wrap round: 255 - 32 is 223, then character 0 follows as 224 and 31
// as 255.
TEST(FontCells, CellOfCharacter) {
    EXPECT_EQ(FontCell(' '), 0);
    EXPECT_EQ(FontCell(255), 223);
    EXPECT_EQ(FontCell(0), 224);
    EXPECT_EQ(FontCell(31), 255);
    for (int cell = 0; cell < FONT_CELLS; cell++) EXPECT_EQ(FontCell(FontCharacter(cell)), cell);
    // A glyph cut short at the end of the data does not count.
    EXPECT_EQ(FontCellCount(2 * GLYPH_BYTES + GLYPH_BYTES - 1), 2u);
}

}  // namespace
