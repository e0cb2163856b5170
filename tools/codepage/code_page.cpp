// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/codepage/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "machine/machine.h"

namespace {

// ParseCodePageEntry and ReadCodePageMark share this set, so a name accepted from an entry can be
// read back from a mark. Space and newline must stay outside it: they are what stops the backward
// scan of a mark.
bool NameChar(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

constexpr size_t kMostNameBytes = 40;
const char kMarkWord[] = "codepage ";

}  // namespace

// No range check is made here, so a caller must filter surrogates and values past U+10FFFF itself.
// For example U+00E9 takes the second branch and gives the bytes C3 A9.
std::string Utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string DescribeChar(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
    bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF;
    return printable ? "'" + Utf8Of(c) + "' (" + hex + ")" : hex;
}

std::string TextScreenCodePage(const std::string& issue) {
    return TextCodePageNumber(issue) != 0 ? issue : DEFAULT_CODEPAGE;
}

// Builds the tables for both directions by converting each of the 256 bytes on its own. A name
// iconv does not know leaves the object as it was, but a page refused further down has already
// overwritten the tables; only name_ then keeps its old value.
bool CodePage::Load(const std::string& name, std::string* error) {
    // iconv spells the DOS pages CP437 or IBM437; a bare number means the former.
    bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == iconv_t(-1) && digits) cd = iconv_open("UTF-32LE", ("CP" + name).c_str());
    if (cd == iconv_t(-1)) {
        *error = "code page '" + name + "' is not known to iconv (try 437, 850, 852 or CP1252)";
        return false;
    }
    bool multiByte = false, ascii = true;
    bytes_.clear();
    for (int c = 0; c < 256; c++) {
        char in = char(c);
        uint8_t out[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the conversion state, so that a byte which only starts a character cannot affect
        // the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t cp = 0;
        // The room is for two UTF-32 units, and exactly 4 bytes left over means the byte gave one
        // character. Anything else leaves cp at 0, which stands for no character.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0 && outLeft == 4)
            cp = char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
        else if (errno == EINVAL)
            multiByte = true;   // the byte only starts a character
        if (c >= 32 && c < 127 && cp != char32_t(c)) ascii = false;
        chars_[c] = cp;
        bool shown = cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && cp <= 0x10FFFF &&
                     !(cp >= 0xD800 && cp < 0xE000);
        // Text for display gets U+FFFD for control characters and unassigned bytes, while chars_
        // keeps the real value for SameAs.
        utf8_[c] = Utf8Of(shown ? cp : 0xFFFD);
        // When two bytes give the same character, emplace keeps the first, so Encode returns the
        // lowest byte.
        if (cp != 0) bytes_.emplace(cp, uint8_t(c));
    }
    iconv_close(cd);
    for (char32_t c = 0; c < 128; c++) {
        auto it = bytes_.find(c);
        // Stored one higher so that 0 can mean no byte: 'A' is kept as 66 and Encode returns 65,
        // while a missing character comes out as -1.
        low_[c] = int16_t(it == bytes_.end() ? 0 : it->second + 1);
    }
    if (multiByte || !ascii) {
        *error = "'" + name + "' is not a code page of one byte per character with ASCII in bytes 32 to 126: the "
                 "reader draws each byte of a document as one cell of the fonts (name one such as 437, 850, 852 or CP1252)";
        return false;
    }
    name_ = name;
    return true;
}

// Stops at a zero byte or at length, whichever comes first.
std::string CodePage::Decode(const uint8_t* text, size_t length, bool html) const {
    std::string out;
    for (size_t k = 0; k < length && text[k] != 0; k++) {
        const std::string& c = utf8_[text[k]];
        if (!html) {
            out += c;
        } else if (c == "&") {
            out += "&amp;";
        } else if (c == "<") {
            out += "&lt;";
        } else if (c == ">") {
            out += "&gt;";
        } else if (c == "\"") {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    return out;
}

int CodePage::Encode(char32_t c) const {
    if (c < 128) return low_[c] - 1;
    auto it = bytes_.find(c);
    return it == bytes_.end() ? -1 : it->second;
}

// Compares the characters and not the names, so two spellings of one page count as the same.
bool CodePage::SameAs(const CodePage& other) const {
    for (int c = 0; c < 256; c++)
        if (chars_[c] != other.chars_[c]) return false;
    return true;
}

std::string CodePageEntryText(const std::string& name) {
    return name + "\n";
}

// Only the form of the name is checked, not whether iconv knows it. Spaces around it and line ends
// after it are dropped, so " 852\r\n" gives "852"; *name is set only on success.
bool ParseCodePageEntry(const std::vector<uint8_t>& bytes, std::string* name, std::string* error) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? "" : text.substr(start);
    if (text.empty()) {
        *error = "empty; it holds one line, the code page's name (e.g. 852)";
        return false;
    }
    if (text.size() > kMostNameBytes) {
        *error = "longer than a code page's name (" + std::to_string(text.size()) + " bytes)";
        return false;
    }
    for (unsigned char c : text)
        if (!NameChar(c)) {
            *error = "holds more than one line, or bytes other than a code page's name (letters, digits, '-', '_', "
                     "'.', ':')";
            return false;
        }
    *name = text;
    return true;
}

std::string CodePageMark(const std::string& name) {
    return kMarkWord + name + "\n";
}

// The mark is found from the end of the data, so nothing about what precedes it need be known. In
// "codepage 852\n", 13 bytes, start goes back from 12 to 9, the 9 bytes before it match the word,
// and the name is bytes 9 to 11.
bool ReadCodePageMark(const uint8_t* bytes, size_t size, std::string* name) {
    if (size < 2 || bytes[size - 1] != '\n') return false;
    size_t start = size - 1;
    while (start > 0 && NameChar(bytes[start - 1]) && size - 1 - start < kMostNameBytes) start--;
    const size_t word = sizeof kMarkWord - 1;
    // Refuses an empty name, and keeps start - word below from wrapping around.
    if (start == size - 1 || start < word) return false;
    for (size_t k = 0; k < word; k++)
        if (bytes[start - word + k] != uint8_t(kMarkWord[k])) return false;
    name->assign(reinterpret_cast<const char*>(bytes) + start, size - 1 - start);
    return true;
}

// A mark whose page cannot be loaded does not count as another page. *marked may be filled in even
// when the result is false.
bool MarkedOther(const uint8_t* bytes, size_t size, size_t after, const CodePage& page, std::string* marked) {
    CodePage other;
    std::string ignored;
    return size > after && ReadCodePageMark(bytes, size, marked) && other.Load(*marked, &ignored) && !other.SameAs(page);
}
