// SPDX-License-Identifier: GPL-2.0-or-later
// The web edition's own settings, which the reader never reads: the language, the site's
// title and address, and the words of its buttons. An issue holds them in the entry web.txt, lines
// of "key: value" in UTF-8 (jqtool build writes it from the manifest's `language:` and `web-*`
// keys). Words not given are the language's own where they are built in (English, Czech, German,
// French), else English.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* WEB_ENTRY = "web.txt";

enum WebWord {
    WORD_INDEX, WORD_PREVIOUS, WORD_NEXT, WORD_HELP, WORD_MUSIC, WORD_MENU, WORD_BACK, WORD_EXIT,
    WORD_LIVE, WORD_SEARCH, WORD_SEARCH_LABEL, WORD_RESULTS, WORD_NO_RESULTS, WORD_PAGE,
    WORD_PREVIOUS_PAGE, WORD_NEXT_PAGE, WORD_MUSIC_OFF, WORD_TUNES, WORD_DOCUMENTS, WORD_MISSING,
    WORD_SKIP, WORD_REPORT, WORD_MORE_LINKS, WORD_PLAY, WORD_PLAYER, WORD_PAGES,
    WORD_COUNT
};

// The key of a word in web.txt ("previous"); the manifest's is "web-" and this.
const char* WebWordKey(WebWord word);

class WebSettings {
public:
    WebSettings();

    const std::string& Language() const { return language_; }   // a BCP 47 tag: "en", "cs", "de-AT"
    const std::string& Title() const { return title_; }         // empty: the main menu's title
    const std::string& Url() const { return url_; }             // ends in '/'; empty: not known
    const std::string& Word(WebWord word) const;
    // The language's own words are built in (else the English ones are used).
    bool LanguageHasWords() const;

    // `key` is "language", "title", "url" or a word's key; false with a reason (without the key)
    // when the key is unknown or the value does not suit it (a language tag, an http(s) address,
    // one line of text).
    bool Set(const std::string& key, const std::string& value, std::string* why);

private:
    std::string language_ = "en", title_, url_;
    std::string words_[WORD_COUNT];
    bool given_[WORD_COUNT] = {};
};

// Reads web.txt: blank lines and lines starting with '#' are skipped; each other line is
// "key: value". What is valid is kept; each problem is a line "web.txt line N: ..." in *problems.
void ParseWebSettings(const std::vector<uint8_t>& bytes, WebSettings* out, std::vector<std::string>* problems);

// The entry's text for settings given as (key, value) pairs, in their order.
std::string WebSettingsText(const std::vector<std::pair<std::string, std::string>>& settings);
