// SPDX-License-Identifier: GPL-2.0-or-later
// Browser key values onto the key names of scripts, as the window maps SDL's keys.
#include "web_keys.h"

#include <cctype>

namespace machine {
namespace {

struct WebKey {
    const char* key;
    const char* name;
};

// Searched from the top with an exact, case-sensitive compare, so "Enter" gives "Return" while
// "enter" matches nothing and ends as an empty name.
const WebKey kWebKeys[] = {
    {"Escape", "Esc"},   {"Enter", "Return"},   {"Backspace", "Backspace"}, {"Tab", "Tab"},
    {" ", "Space"},      {"ArrowUp", "Up"},     {"ArrowDown", "Down"},      {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"}, {"PageUp", "PageUp"}, {"PageDown", "PageDown"}, {"Home", "Home"},
    {"End", "End"},      {"Insert", "Insert"},  {"Delete", "Delete"},
    {"F1", "F1"},   {"F2", "F2"},   {"F3", "F3"},   {"F4", "F4"},   {"F5", "F5"},   {"F6", "F6"},
    {"F7", "F7"},   {"F8", "F8"},   {"F9", "F9"},   {"F10", "F10"}, {"F11", "F11"}, {"F12", "F12"},
};

}  // namespace

std::string WebKeyName(const std::string& key) {
    for (const WebKey& k : kWebKeys)
        if (key == k.key) return k.name;
    // Space was already taken by the table; of the other single characters only letters and digits
    // pass, unchanged, so "/" comes back empty.
    if (key.size() == 1) {
        // std::isalnum is undefined for negative values, which a plain char may hold, hence the
        // unsigned cast.
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (c < 0x80 && std::isalnum(c)) return key;
    }
    return {};
}

}  // namespace machine
