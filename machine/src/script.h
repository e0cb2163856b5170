// SPDX-License-Identifier: GPL-2.0-or-later
// Input scripts: parsed whole at power-on, run at machine time.
#pragma once
#include <string>
#include <vector>

#include "clock.h"

namespace machine {

enum class ScriptOp { Key, Mouse, Down, Up, Shot, Screen, LastScreen };

struct ScriptCommand {
    Ticks due = 0;        // machine time at which it runs
    int line = 0;
    ScriptOp op = ScriptOp::Key;
    int a = 0, b = 0;     // key: ascii, scan; mouse: x, y; down/up: button bit
    std::string path;     // shot, screen
};

struct Script {
    std::vector<ScriptCommand> commands;   // in order of their due times
    std::vector<ScriptCommand> atEnd;      // when the program ends, wherever they stand (lastscreen)
    Ticks end = 0;                         // when the last wait or sleep has passed
};

// False with "script:LINE: message" in `error`.
bool ParseScript(const std::string& text, Script* out, std::string* error);

}  // namespace machine
