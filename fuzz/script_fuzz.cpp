// SPDX-License-Identifier: GPL-2.0-or-later
// The input-script parser of the machine.
#include <string>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine::Script script;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = machine::ParseScript(text, &script, &error);
    // A refusal always names its line; a success has commands in order of their due times.
    if (!ok && error.rfind("script:", 0) != 0) __builtin_trap();
    if (ok)
        for (size_t k = 1; k < script.commands.size(); k++)
            if (script.commands[k].due < script.commands[k - 1].due) __builtin_trap();
    return 0;
}
