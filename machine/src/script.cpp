// SPDX-License-Identifier: GPL-2.0-or-later
// The input-script language: one command per line, '#' comments, waits in refreshes.
#include "script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "keyboard.h"
#include "mouse_driver.h"

namespace machine {
namespace {

// Turns script text into a list of commands stamped with machine time. ParseScript reads line by
// line and keeps a running time `t`: wait, sleep and click advance it, and each command added
// takes its value at that moment. The first bad line ends the parse with its number in the
// message. `out` is assigned only after the last line, so a failed parse leaves the caller's
// script as it was.
bool ParseInt(const std::string& s, long min, long max, long* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "12x" fails on `end`; a number too
    // large for long fails on errno.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

int ButtonOf(const std::string& name) {
    if (name == "left") return kButtonLeft;
    if (name == "right") return kButtonRight;
    if (name == "middle") return kButtonMiddle;
    // No button has the value 0, so it can stand for an unknown name.
    return 0;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

bool ParseScript(const std::string& text, Script* out, std::string* error) {
    Script script;
    Ticks t = 0;
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    // Returns false so that a caller can report and leave in one statement; `line` is read at the
    // time of the call.
    auto fail = [&](const std::string& message) {
        *error = "script:" + std::to_string(line) + ": " + message;
        return false;
    };
    auto add = [&](ScriptOp op, int a = 0, int b = 0, const std::string& path = {}) {
        ScriptCommand c;
        c.due = t;
        c.line = line;
        c.op = op;
        c.a = a;
        c.b = b;
        c.path = path;
        script.commands.push_back(c);
    };
    // Lands on a refresh boundary: from the middle of refresh 2, a wait of 1 goes to the start of
    // refresh 3, not to the middle of it. After a sleep, a wait therefore lines the script up
    // again.
    auto nextRefreshes = [&](long n) { t = (t / kRefreshTicks + n) * kRefreshTicks; };
    while (std::getline(lines, raw)) {
        ++line;
        // Names and numbers end at a NUL on their way to the host: no line may hold one.
        if (raw.find('\0') != std::string::npos) return fail("the line holds a NUL byte");
        // The cut comes before anything else is read, so a path can't contain '#'.
        std::string body = raw.substr(0, raw.find('#'));
        std::istringstream words(body);
        std::string command;
        // Blank and comment lines add nothing but have been counted, which keeps the numbers in
        // messages right.
        if (!(words >> command)) continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        auto count = [&](size_t n) {
            return args.size() == n ? true
                                    : fail(command + ": expected " + std::to_string(n) +
                                           (n == 1 ? " argument" : " arguments"));
        };
        long n = 0, x = 0, y = 0;
        if (command == "wait") {
            if (!count(1)) return false;
            if (!ParseInt(args[0], 1, 100000000, &n))
                return fail("wait: '" + args[0] + "' is not a count of refreshes (1 or more)");
            nextRefreshes(n);
        } else if (command == "sleep") {
            if (!count(1)) return false;
            if (!ParseInt(args[0], 0, 1000000000, &n))
                return fail("sleep: '" + args[0] + "' is not a number of milliseconds");
            t += n * kTicksPerMs;
        } else if (command == "key") {
            if (args.empty()) return fail("key: expected one or more key names");
            // The keys of one line share a due time and stay in the order written.
            for (const std::string& name : args) {
                uint8_t ascii = 0, scan = 0;
                if (!KeyByName(name.c_str(), &ascii, &scan)) return fail("key: unknown key '" + name + "'");
                add(ScriptOp::Key, ascii, scan);
            }
        } else if (command == "mouse") {
            if (!count(2)) return false;
            if (!ParseInt(args[0], -32768, 32767, &x) || !ParseInt(args[1], -32768, 32767, &y))
                return fail("mouse: expected two pixel coordinates");
            add(ScriptOp::Mouse, int(x), int(y));
        } else if (command == "down" || command == "up" || command == "click") {
            if (!count(1)) return false;
            int button = ButtonOf(args[0]);
            if (button == 0) return fail(command + ": unknown button '" + args[0] + "' (left, right, middle)");
            if (command == "up") {
                add(ScriptOp::Up, button);
            } else {
                add(ScriptOp::Down, button);
                if (command == "click") {
                    // The release is due at the next refresh boundary, and commands after the
                    // click start from there too.
                    nextRefreshes(1);
                    add(ScriptOp::Up, button);
                }
            }
        } else if (command == "shot" || command == "screen" || command == "lastscreen") {
            // Taken from the line rather than from `args`, so that spaces inside a path survive.
            // The command is the first word, so the first match is the command itself.
            std::string path = Trim(body.substr(body.find(command) + command.size()));
            if (path.empty()) return fail(command + ": expected a file path");
            add(command == "shot" ? ScriptOp::Shot : command == "screen" ? ScriptOp::Screen : ScriptOp::LastScreen, 0, 0,
                path);
            // The run usually ends after the script: the text the program leaves is taken then.
            if (command == "lastscreen") {
                // Built by `add` like the others to get its line and path, then moved out of the
                // timed list.
                script.atEnd.push_back(script.commands.back());
                script.commands.pop_back();
            }
        } else {
            return fail("unknown command '" + command + "'");
        }
    }
    // Includes waits after the last command: a closing "wait 50" puts the end 50 refreshes on.
    script.end = t;
    *out = std::move(script);
    return true;
}

}  // namespace machine
