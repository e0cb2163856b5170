// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS drive: DOS paths onto host files, in a root folder and the mounts shown in it.
#pragma once
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine {

class Drive {
public:
    // Takes the drive's folders, made absolute. False with a message for a mount whose name is
    // not a plain file name.
    bool Set(const DriveConfig& config, std::string* error);
    // The host path of `dosPath` ("data\\font1.jqf"), or empty when nothing in the drive
    // matches. Both slashes divide folders; a leading one starts at the drive's root; ".."
    // never leaves it; each name matches exactly first, then whatever the case of its letters.
    std::string Find(const char* dosPath) const;
    // Where Find looks, for a message: "the folder /x/y (jq_ruvo.dat: /z/issue.dat)".
    std::string Describe() const;

private:
    std::string root_;                // empty: no root folder
    std::vector<DriveMount> mounts_;
};

}  // namespace machine
