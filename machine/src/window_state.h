// SPDX-License-Identifier: GPL-2.0-or-later
// The window's last windowed place and size, kept between runs in the user's XDG state folder:
// $XDG_STATE_HOME/NAME/window, else ~/.local/state/NAME/window.
#pragma once
#include <optional>
#include <string>

namespace machine {

// The client area on the desktop, in the window system's coordinates.
struct WindowPlace {
    int x = 0, y = 0, w = 0, h = 0;
};

// The file, or empty without a state or home folder (or without a name).
std::string WindowStatePath(const std::string& name);

// The place kept under `name`; nothing when none was kept or the file is not one of ours.
std::optional<WindowPlace> ReadWindowPlace(const std::string& name);

// Keeps `place` under `name`, replacing what was kept; false with the reason.
bool WriteWindowPlace(const std::string& name, const WindowPlace& place, std::string* why);

}  // namespace machine
