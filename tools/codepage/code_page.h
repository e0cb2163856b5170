// SPDX-License-Identifier: GPL-2.0-or-later
// Code pages: the fonts and the documents of an issue draw one byte per character, and both must
// be made for the same code page. The issue states its code page once, in an entry of its own
// that the reader never asks for; jqtool also marks the fonts and documents it writes with theirs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The issue's code page: one line of ASCII, the name as iconv knows it ("437", "852", "CP1252").
constexpr const char* CODEPAGE_ENTRY = "codepage.txt";
// What an issue without the entry is taken to be in: the PC's own code page.
constexpr const char* DEFAULT_CODEPAGE = "437";

// The 256 characters of a code page of one byte per character whose bytes 32 to 126 are ASCII.
class CodePage {
public:
    // False, with a one-line reason, when iconv does not know the name, or when the name is no
    // such code page (UTF-8, UTF-16, EBCDIC).
    bool Load(const std::string& name, std::string* error);
    const std::string& Name() const { return name_; }
    // The character of a byte; 0 where the code page has none. Control characters are kept.
    char32_t Char(uint8_t byte) const { return chars_[byte]; }
    // As UTF-8; U+FFFD where the code page has no character or has a control character.
    const std::string& Utf8(uint8_t byte) const { return utf8_[byte]; }
    // A NUL-ended or length-bounded byte text as UTF-8, HTML-escaped when `html`.
    std::string Decode(const uint8_t* text, size_t length, bool html) const;
    // The byte of a character, or -1 when the code page does not hold it.
    int Encode(char32_t c) const;
    // The same character for every byte (the names may differ: "852", "CP852", "IBM852").
    bool SameAs(const CodePage& other) const;

private:
    std::string name_;
    char32_t chars_[256] = {};
    std::string utf8_[256];
    std::map<char32_t, uint8_t> bytes_;
    int16_t low_[128] = {};   // bytes_ + 1 for U+0000 to U+007F, which most text is: 0 where none
};

// The code page of the reader's text screen, and so of its closing text, for an issue in `issue`:
// the issue's own where the machine's text screen takes it, as a DOS PC's console could take
// 852 or 866, else 437 (a Windows or ISO code page, say).
std::string TextScreenCodePage(const std::string& issue);

// One code point as UTF-8.
std::string Utf8Of(char32_t c);
// "U+00EA" and the character itself, for messages: "'ê' (U+00EA)".
std::string DescribeChar(char32_t c);

// The text of the entry for a code page: the name and a newline.
std::string CodePageEntryText(const std::string& name);
// The name the entry's bytes hold; false, with a reason, when they are not one line of a
// printable ASCII name.
bool ParseCodePageEntry(const std::vector<uint8_t>& bytes, std::string* name, std::string* error);

// The mark jqtool writes after the bytes the reader reads of a font's widths and of a document:
// the line "codepage NAME\n".
std::string CodePageMark(const std::string& name);
// The name of the mark that ends `bytes`; false when they end with none.
bool ReadCodePageMark(const uint8_t* bytes, size_t size, std::string* name);
// True, with the marked name in *marked, when bytes past the first `after` end with a mark of a
// code page other than `page` (one iconv knows).
bool MarkedOther(const uint8_t* bytes, size_t size, size_t after, const CodePage& page, std::string* marked);
