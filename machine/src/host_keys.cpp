// SPDX-License-Identifier: GPL-2.0-or-later
// SDL key codes onto the key names of scripts; letters take their case from Shift and Caps Lock.
#include "host_keys.h"

#include <SDL.h>

namespace machine {
namespace {

// Turns an SDL key event into the key name that scripts use. The table of special keys is searched
// first, then letters and digits are worked out from their key codes, and other keys give an empty
// string.
struct HostKey {
    SDL_Keycode key;
    const char* name;
};

// Several SDL keys may share a name: Return and the keypad's Enter both give "Return".
const HostKey kHostKeys[] = {
    {SDLK_ESCAPE, "Esc"},       {SDLK_RETURN, "Return"},     {SDLK_KP_ENTER, "Return"},
    {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},        {SDLK_SPACE, "Space"},
    {SDLK_UP, "Up"},            {SDLK_DOWN, "Down"},         {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},      {SDLK_PAGEUP, "PageUp"},     {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_HOME, "Home"},        {SDLK_END, "End"},           {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},    {SDLK_F1, "F1"},             {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},            {SDLK_F4, "F4"},             {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},            {SDLK_F7, "F7"},             {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},            {SDLK_F10, "F10"},           {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
};

}  // namespace

std::string HostKeyName(const SDL_Keysym& sym) {
    for (const HostKey& k : kHostKeys)
        if (k.key == sym.sym) return k.name;
    if (sym.sym >= SDLK_a && sym.sym <= SDLK_z) {
        // Shift and Caps Lock cancel each other: either alone gives "A", both together give "a".
        bool upper = ((sym.mod & KMOD_SHIFT) != 0) != ((sym.mod & KMOD_CAPS) != 0);
        return std::string(1, char((upper ? 'A' : 'a') + (sym.sym - SDLK_a)));
    }
    // Shift is ignored here, so Shift+1 still gives "1".
    if (sym.sym >= SDLK_0 && sym.sym <= SDLK_9) return std::string(1, char('0' + (sym.sym - SDLK_0)));
    return {};
}

}  // namespace machine
