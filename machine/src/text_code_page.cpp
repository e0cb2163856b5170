// SPDX-License-Identifier: GPL-2.0-or-later
#include "text_code_page.h"

#include <cctype>
#include <strings.h>

#include "machine/machine.h"

namespace machine {
namespace {

// Converts between the bytes of one code page and Unicode characters, and turns a page's name into
// its number. g_page is the shared state: it starts at the first table entry, TextCodePageSelect
// moves it, and Utf8Of and ByteOf read through it. It is never null, because an unknown number
// falls back to the first entry. Text converted before a selection uses the earlier page.
const TextCodePage* g_page = &kTextCodePages[0];

}  // namespace

const TextCodePage* FindTextCodePage(int number) {
    for (size_t k = 0; k < kTextCodePageCount; ++k)
        if (kTextCodePages[k].number == number) return &kTextCodePages[k];
    return nullptr;
}

void TextCodePageSelect(int number) {
    const TextCodePage* page = FindTextCodePage(number);
    g_page = page ? page : &kTextCodePages[0];
}

const TextCodePage& TextCodePageInUse() {
    return *g_page;
}

size_t Utf8Of(uint8_t byte, char out[4]) {
    uint32_t c = g_page->chars[byte];
    // A zero in the table marks a byte without a character; byte 0 has to be told apart from it.
    if (c == 0) c = byte == 0 ? 0x20 : 0xFFFD;
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    // Two bytes hold 11 bits: U+00E9 becomes C3 A9.
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    // Three bytes hold 16 bits: U+2588 becomes E2 96 88.
    out[0] = char(0xE0 | c >> 12);
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
}

uint8_t ByteOf(uint32_t character) {
    if (character == '\n' || (character >= 0x20 && character < 0x7F)) return uint8_t(character);
    // The test on `character` keeps 0 from matching an empty table entry. If two bytes show the
    // same character, the lower one wins.
    for (int b = 0x80; b < 256 && character >= 0x80; ++b)
        if (g_page->chars[b] == character) return uint8_t(b);
    return '?';
}

}  // namespace machine

int TextCodePageNumber(const std::string& name) {
    // "852", or iconv's spellings of the DOS code pages: "CP852", "IBM852", "IBM-852".
    size_t digits = 0;
    // "IBM-" is tried before "IBM", which would also match "IBM-852" and leave the hyphen to fail
    // the digit test.
    if (strncasecmp(name.c_str(), "CP", 2) == 0) digits = 2;
    else if (strncasecmp(name.c_str(), "IBM-", 4) == 0) digits = 4;
    else if (strncasecmp(name.c_str(), "IBM", 3) == 0) digits = 3;
    // A bare prefix or an empty name is refused, and five digits at most keep `number` from
    // overflowing.
    if (name.size() == digits || name.size() - digits > 5) return 0;
    int number = 0;
    for (size_t k = digits; k < name.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(name[k]))) return 0;
        number = number * 10 + (name[k] - '0');
    }
    return machine::FindTextCodePage(number) ? number : 0;
}

std::string TextCodePageList() {
    std::string list;
    for (size_t k = 0; k < machine::kTextCodePageCount; ++k)
        list += (k == 0 ? "" : k + 1 == machine::kTextCodePageCount ? " or " : ", ") +
                std::to_string(machine::kTextCodePages[k].number);
    return list;
}
