// SPDX-License-Identifier: GPL-2.0-or-later
// Host text for messages: what could steer a terminal is shown as \xNN, letters stay, and a long
// text is cut at a whole character.
#include "machine/host_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HostText, ControlsAndBrokenUtf8AreQuotedLettersStay) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"", ""},
        {"issue/jq_ruvo.dat", "issue/jq_ruvo.dat"},
        {"data\\x.btm", "data\\x.btm"},
        {"x\x1B]0;TITLE\x07", "x\\x1B]0;TITLE\\x07"},
        {"line\nnext\r\t", "line\\x0Anext\\x0D\\x09"},
        {std::string("do\0cs", 5), "do\\x00cs"},
        {"del\x7F", "del\\x7F"},
        {"\xC4\x8D\xC3\xADslo", "\xC4\x8D\xC3\xADslo"},                // "číslo"
        {"\xE2\x80\x93 \xF0\x9F\x8E\xB5", "\xE2\x80\x93 \xF0\x9F\x8E\xB5"},  // a dash and a note
        {"\xC2\x9B" "1m", "\\xC2\\x9B1m"},                             // C1 CSI as UTF-8
        {"\x9B" "1m", "\\x9B1m"},                                      // C1 CSI as a byte
        {"\xC3", "\\xC3"},                                              // cut sequence
        {"\xC0\xAF", "\\xC0\\xAF"},                                     // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                            // a surrogate
        {"\xFF\xFE" "a", "\\xFF\\xFEa"},                                // UTF-16's mark
    };
    for (const Case& c : cases) EXPECT_EQ(HostQuoted(c.text), c.shown) << c.shown;
}

TEST(HostText, ALongTextIsCutAtAWholeCharacter) {
    EXPECT_EQ(HostQuoted(std::string(12 * 1024 * 1024, 'k')).size(), 256u + 3);
    EXPECT_EQ(HostQuoted("abcdef", 4), "abcd...");
    EXPECT_EQ(HostQuoted("abcd", 4), "abcd");
    // a two-byte letter that would cross the bound is left out whole
    EXPECT_EQ(HostQuoted("abc\xC4\x8D", 4), "abc...");
}

}  // namespace
