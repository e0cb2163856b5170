// SPDX-License-Identifier: GPL-2.0-or-later
// Screenshots taken at the window: the user's pictures folder, and files that never overwrite.
#pragma once
#include <cstdint>
#include <string>

namespace machine {

// PICTURES/Screenshots, where PICTURES is $XDG_PICTURES_DIR, else the user's pictures folder of
// $XDG_CONFIG_HOME/user-dirs.dirs (as xdg-user-dir reads it), else ~/Pictures. Empty without
// a home folder.
std::string ScreenshotFolder();

// Saves 0x00RRGGBB pixels as the first free PREFIX-NNN.png (NNN from 001) in `folder`, which
// is made when missing; the file is made new, never written through an existing file or link.
// The path, or empty with a one-line reason.
std::string SaveScreenshot(const std::string& folder, const std::string& prefix, const uint32_t* pixels, int width,
                           int height, std::string* error);

}  // namespace machine
