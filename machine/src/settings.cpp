// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's setup, read from the JQ_* environment variables.
#include <cstdlib>
#include <string>

#include "machine/machine.h"

namespace {

// Builds the machine's setup from environment variables on a copy of the caller's config, which is
// written back only once every value has been accepted. Get turns an unset variable and an empty
// one into the same nullptr, so both leave the default standing. Refuse writes the message and
// returns false, so a bad value ends the reading in one statement. The display has to be read
// before the clock, whose default depends on it.
const char* Get(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

bool Refuse(std::string* error, const char* name, const char* value, const char* allowed) {
    *error = std::string(name) + ": unknown value '" + value + "' (use " + allowed + ")";
    return false;
}

}  // namespace

bool ReadMachineConfig(MachineConfig* config, std::string* error) {
    // Starting from the caller's values keeps the fields not reset below, such as the code page
    // when JQ_CODEPAGE is unset.
    MachineConfig c = *config;
    c.display = DisplayKind::Window;
    c.scale = 0;
    c.scaling = Scaling::Sharp;
    c.scriptPath.clear();
    c.mouse = true;
    c.vbe = VbeKind::Vbe20;
    c.wavPath.clear();
    if (const char* v = Get("JQ_DISPLAY")) {
        std::string s = v;
        if (s == "window") c.display = DisplayKind::Window;
        else if (s == "fullscreen") c.display = DisplayKind::Fullscreen;
        else if (s == "headless") c.display = DisplayKind::Headless;
        else return Refuse(error, "JQ_DISPLAY", v, "window, fullscreen or headless");
    }
    if (const char* v = Get("JQ_SCALE")) {
        std::string s = v;
        // Exactly one character is accepted, so "08" and " 2" are refused, and the subtraction
        // below can only give 1 to 8. The default 0 therefore still means that no scale was asked
        // for.
        if (s.size() != 1 || s[0] < '1' || s[0] > '8') return Refuse(error, "JQ_SCALE", v, "1 to 8");
        c.scale = s[0] - '0';
    }
    if (const char* v = Get("JQ_SCALING")) {
        std::string s = v;
        if (s == "sharp") c.scaling = Scaling::Sharp;
        else if (s == "integer") c.scaling = Scaling::Integer;
        else return Refuse(error, "JQ_SCALING", v, "sharp or integer");
    }
    if (const char* v = Get("JQ_SCRIPT")) c.scriptPath = v;
    // This sets the default, so it must stand after JQ_DISPLAY and before JQ_CLOCK: headless alone
    // gives the virtual clock, headless with JQ_CLOCK=real the real one.
    c.clock = c.display == DisplayKind::Headless ? ClockKind::Virtual : ClockKind::Real;
    if (const char* v = Get("JQ_CLOCK")) {
        std::string s = v;
        if (s == "real") c.clock = ClockKind::Real;
        else if (s == "virtual") c.clock = ClockKind::Virtual;
        else return Refuse(error, "JQ_CLOCK", v, "real or virtual");
    }
    if (const char* v = Get("JQ_MOUSE")) {
        std::string s = v;
        if (s == "present") c.mouse = true;
        else if (s == "none") c.mouse = false;
        else return Refuse(error, "JQ_MOUSE", v, "present or none");
    }
    if (const char* v = Get("JQ_VBE")) {
        std::string s = v;
        if (s == "2.0") c.vbe = VbeKind::Vbe20;
        else if (s == "1.2") c.vbe = VbeKind::Vbe12;
        else if (s == "1.2b") c.vbe = VbeKind::Vbe12WindowB;
        else if (s == "1.1") c.vbe = VbeKind::Vbe11;
        else if (s == "none") c.vbe = VbeKind::None;
        else return Refuse(error, "JQ_VBE", v, "2.0, 1.2, 1.2b, 1.1 or none");
    }
    if (const char* v = Get("JQ_WAV")) c.wavPath = v;
    if (const char* v = Get("JQ_CODEPAGE")) {
        c.codePage = TextCodePageNumber(v);
        // The 0 is only in the copy, so the caller's code page survives the refusal.
        if (c.codePage == 0) return Refuse(error, "JQ_CODEPAGE", v, TextCodePageList().c_str());
    }
    *config = c;
    return true;
}
