// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/web_settings.h"

#include <cctype>

namespace {

// Each word in English, Czech, German and French.
struct WordInfo {
    // Both the key accepted in web.txt and the name WebWordKey returns.
    const char* key;
    // In the order of kLanguages: the index BuiltIn returns picks the entry.
    const char* words[4];
};
// English must stay first, since index 0 is also the fallback for a language without built-in
// words.
const char* const kLanguages[4] = {"en", "cs", "de", "fr"};
// Rows are found by their WebWord value, so they must stand in the order of that enum. A new word
// needs its enum value and its row at the same place; a row left out at the end would have null
// pointers for its texts.
const WordInfo kWords[WORD_COUNT] = {
    {"index", {"Index", "P\u0159ehled", "\u00dcbersicht", "Index"}},
    {"previous", {"Previous", "P\u0159edchoz\u00ed", "Vorherige", "Pr\u00e9c\u00e9dente"}},
    {"next", {"Next", "Dal\u0161\u00ed", "N\u00e4chste", "Suivante"}},
    {"help", {"Help", "N\u00e1pov\u011bda", "Hilfe", "Aide"}},
    {"music", {"Music", "Hudba", "Musik", "Musique"}},
    {"menu", {"Menu", "Obsah", "Inhalt", "Sommaire"}},
    {"back", {"Back", "Zp\u011bt", "Zur\u00fcck", "Retour"}},
    {"exit", {"Exit", "Konec", "Ende", "Quitter"}},
    {"live", {"Read it live", "\u010c\u00edst ve \u010dte\u010dce", "Im Reader lesen", "Lire dans le lecteur"}},
    {"search", {"Search", "Hledat", "Suchen", "Rechercher"}},
    {"search-label",
     {"Search this issue", "Hledat v tomto \u010d\u00edsle", "In dieser Ausgabe suchen", "Rechercher dans ce num\u00e9ro"}},
    {"results", {"Results", "V\u00fdsledky", "Ergebnisse", "R\u00e9sultats"}},
    {"no-results", {"Nothing found", "Nic nenalezeno", "Nichts gefunden", "Aucun r\u00e9sultat"}},
    {"page", {"page", "strana", "Seite", "page"}},
    {"previous-page", {"previous page", "p\u0159edchoz\u00ed strana", "vorige Seite", "page pr\u00e9c\u00e9dente"}},
    {"next-page", {"next page", "dal\u0161\u00ed strana", "n\u00e4chste Seite", "page suivante"}},
    {"music-off", {"music off", "vypnout hudbu", "Musik aus", "couper la musique"}},
    {"tunes", {"Tunes", "Skladby", "Musikst\u00fccke", "Morceaux"}},
    {"documents", {"In this issue", "V tomto \u010d\u00edsle", "In dieser Ausgabe", "Dans ce num\u00e9ro"}},
    {"missing", {"not in this issue", "v tomto \u010d\u00edsle nen\u00ed", "nicht in dieser Ausgabe", "absent de ce num\u00e9ro"}},
    {"skip", {"Skip to the text", "P\u0159esko\u010dit na text", "Zum Text springen", "Aller au texte"}},
    {"report", {"Export report", "Zpr\u00e1va o exportu", "Exportbericht", "Rapport d'export"}},
    {"more-links", {"Also on this page", "Tak\u00e9 na t\u00e9to stran\u011b", "Au\u00dferdem auf dieser Seite", "Aussi sur cette page"}},
    {"play", {"Play", "P\u0159ehr\u00e1t", "Abspielen", "Lecture"}},
    {"player", {"Player", "P\u0159ehr\u00e1va\u010d", "Wiedergabe", "Lecteur audio"}},
    {"pages", {"Pages", "Strany", "Seiten", "Pages"}},
};

// The built-in language of a tag ("de-AT" is German), or -1.
int BuiltIn(const std::string& tag) {
    std::string primary;
    // Only the part before the first hyphen counts, in lower case: "DE-at" gives "de", which is
    // index 2.
    for (char c : tag) {
        if (c == '-') break;
        primary += char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (int k = 0; k < 4; k++)
        if (primary == kLanguages[k]) return k;
    return -1;
}

// Checks the shape of a tag, not whether the language exists: a first part of 2 or 3 letters, then
// parts of 1 to 8 letters or digits, with single hyphens between them. "pt-BR" passes; "", "e" and
// "en-" fail on the length of a part.
bool LanguageTag(const std::string& tag) {
    size_t part = 0, length = 0;
    // The loop goes one step past the last character, so the end of the tag closes the last part
    // just as a hyphen does.
    for (size_t i = 0; i <= tag.size(); i++) {
        if (i == tag.size() || tag[i] == '-') {
            bool first = part == 0;
            if (first ? (length < 2 || length > 3) : (length < 1 || length > 8)) return false;
            part++;
            length = 0;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(tag[i]);
        if (part == 0 ? !std::isalpha(c) : !std::isalnum(c)) return false;
        length++;
    }
    return true;
}

// One line of well-formed UTF-8 without control characters.
bool PlainText(const std::string& text, std::string* why) {
    if (text.empty()) {
        *why = "is empty";
        return false;
    }
    // The limit is in bytes, so accented letters use it up faster than plain ones.
    if (text.size() > 200) {
        *why = "is longer than 200 bytes";
        return false;
    }
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length of the character; 0 marks a byte that
        // cannot start one. For example 0xC5 >> 5 is 6, so two bytes are expected.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= text.size();
        // The bytes that follow must have the form 10xxxxxx. The length test above comes first, so
        // this never reads past the end.
        for (size_t k = 1; ok && k < n; k++) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Refuses the ASCII control characters, among them tab, line feed and DEL.
        if (ok && n == 1) ok = c >= 0x20 && c != 0x7F;
        // First bytes 0xC0 and 0xC1 would be overlong forms of ASCII, and 0xC2 followed by 0x80 to
        // 0x9F is a control character from U+0080 to U+009F.
        if (ok && n == 2) ok = c >= 0xC2 && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!ok) {
            *why = "is not one line of UTF-8 text";
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

const char* WebWordKey(WebWord word) { return kWords[word].key; }

WebSettings::WebSettings() {
    // Starts with the English words, to match the initial value of language_.
    for (int w = 0; w < WORD_COUNT; w++) words_[w] = kWords[w].words[0];
}

const std::string& WebSettings::Word(WebWord word) const { return words_[word]; }

bool WebSettings::LanguageHasWords() const { return BuiltIn(language_) >= 0; }

// Each value is checked before anything is stored, so a refused one leaves the settings as they
// were. Setting the same key again replaces the earlier value.
bool WebSettings::Set(const std::string& key, const std::string& value, std::string* why) {
    if (key == "language") {
        if (!LanguageTag(value)) {
            *why = "'" + value + "' is no language tag (en, cs, de, fr, pt-BR, ...)";
            return false;
        }
        language_ = value;
        int k = BuiltIn(value);
        // Words set by their own key are kept, so the order of the lines in web.txt does not
        // matter: "next: Go" before "language: de" still leaves "Go", while the other words turn
        // German.
        for (int w = 0; w < WORD_COUNT; w++)
            if (!given_[w]) words_[w] = kWords[w].words[k < 0 ? 0 : k];
        return true;
    }
    std::string problem;
    if (!PlainText(value, &problem)) {
        *why = "the value " + problem;
        return false;
    }
    if (key == "title") {
        title_ = value;
        return true;
    }
    if (key == "url") {
        bool web = value.rfind("https://", 0) == 0 || value.rfind("http://", 0) == 0;
        // Refuses characters that would end or break an HTML attribute or a tag, and spaces.
        for (char c : value) web = web && c != ' ' && c != '"' && c != '<' && c != '>' && c != '\'' && c != '\\';
        if (!web || value.find("://") + 3 >= value.size()) {
            *why = "'" + value + "' is no web address (https://example.org/issue/)";
            return false;
        }
        // Ends the address with a slash, as Url() promises, so that a relative path can be
        // appended directly.
        url_ = value.back() == '/' ? value : value + "/";
        return true;
    }
    for (int w = 0; w < WORD_COUNT; w++)
        if (key == kWords[w].key) {
            words_[w] = value;
            // From now on a change of language leaves this word alone.
            given_[w] = true;
            return true;
        }
    std::string keys;
    // Each key brings its own leading comma, because the list continues after "url" in the
    // message.
    for (const WordInfo& info : kWords) keys += std::string(", ") + info.key;
    *why = "unknown key '" + key + "' (language, title, url" + keys + ")";
    return false;
}

void ParseWebSettings(const std::vector<uint8_t>& bytes, WebSettings* out, std::vector<std::string>* problems) {
    std::string text(bytes.begin(), bytes.end());
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline. Setting at to end + 1 then puts it past the size,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines and comments are counted too, so the number in a message is the line's place
        // in the file.
        n++;
        // Accepts files with CRLF line ends; the carriage return would otherwise be refused as a
        // control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t colon = line.find(':');
        std::string where = std::string(WEB_ENTRY) + " line " + std::to_string(n) + ": ";
        if (colon == std::string::npos) {
            problems->push_back(where + "expected 'key: value'");
            continue;
        }
        auto trim = [](const std::string& s) {
            size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        std::string why;
        const std::string key = trim(line.substr(0, colon));
        // A bad line is reported and the reading goes on, so one pass finds the problems of the
        // whole file. An empty value is refused by Set.
        if (!out->Set(key, trim(line.substr(colon + 1)), &why)) problems->push_back(where + key + ": " + why);
    }
}

std::string WebSettingsText(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string text;
    // Nothing is checked or escaped here: a value with a newline in it would be read back as two
    // lines.
    for (const auto& [key, value] : settings) text += key + ": " + value + "\n";
    return text;
}
