// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/codepage/transliteration.h"

namespace {

// Latin-1's and Latin Extended-A's letters, U+00C0 to U+017F, as their letters without marks;
// '*' where the stand-in is two letters or none (below).
const char kLatin[] =
    "AAAAAA*CEEEEIIII" "DNOOOOO*OUUUUY**" "aaaaaa*ceeeeiiii" "dnooooo*ouuuuy*y"
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "Ii**JjKkkLlLlLlL"
    "lLlNnNnNn*NnOoOo" "Oo**RrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";
// The table is indexed by c - 0xC0, so a row with a letter too few or too many would shift each
// entry after it. There must be 192 of them, and the - 1 takes off the string's closing NUL.
static_assert(sizeof kLatin - 1 == 0x180 - 0xC0);

struct Sign {
    char32_t c;
    const char* standIn;
};

const Sign kSigns[] = {
    {0x00C6, "AE"},  {0x00D7, "x"},   {0x00DE, "TH"},  {0x00DF, "ss"},  {0x00E6, "ae"},  {0x00FE, "th"},
    {0x0132, "IJ"},  {0x0133, "ij"},  {0x0149, "'n"},  {0x0152, "OE"},  {0x0153, "oe"},  {0x0218, "S"},
    {0x0219, "s"},   {0x021A, "T"},   {0x021B, "t"},
    // spaces that do not break stay spaces that do not break
    {0x00A0, " "},   {0x2002, " "},   {0x2003, " "},   {0x2007, " "},   {0x2009, " "},   {0x200A, " "},
    {0x202F, " "},
    // dashes and quotes
    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},
    {0x2212, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x2032, "'"},
    {0x2039, "'"},   {0x203A, "'"},   {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},
    {0x2033, "\""},  {0x00AB, "\""},  {0x00BB, "\""},
    // other signs
    {0x2026, "..."}, {0x2022, "*"},   {0x00B7, "."},   {0x2219, "."},   {0x00A9, "(c)"}, {0x00AE, "(R)"},
    {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x00B1, "+/-"}, {0x00BC, "1/4"}, {0x00BD, "1/2"}, {0x00BE, "3/4"},
};

}  // namespace

// Signs first, then the letter table. For U+00EA no sign matches, the index is 0xEA - 0xC0 = 42,
// and the eleventh letter of the third group of sixteen is 'e'.
std::string StandIn(char32_t c) {
    for (const Sign& sign : kSigns)
        if (sign.c == c) return sign.standIn;
    if (c >= 0xC0 && c < 0x180 && kLatin[c - 0xC0] != '*') return std::string(1, kLatin[c - 0xC0]);
    // An empty result is how callers learn that nothing can be written for the character;
    // NotInCodePage then leaves its advice out.
    return "";
}

std::string NotInCodePage(char32_t c, const CodePage& page, const std::string& option, const std::string& about) {
    std::string message = DescribeChar(c) + " is not in code page " + page.Name() + about;
    std::string standIn = StandIn(c);
    if (!standIn.empty()) message += ": write '" + standIn + "' for it, or let " + option + " do so";
    return message;
}

std::string WrittenAsStandIn(char32_t c, const CodePage& page, const std::string& standIn) {
    return DescribeChar(c) + " is not in code page " + page.Name() + ": written as '" + standIn + "'";
}
