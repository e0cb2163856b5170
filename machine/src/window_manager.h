// Whether a window manager looks after the machine's window.
#pragma once

struct SDL_Window;

namespace machine {

// False only on a bare X server (no EWMH window manager is running): nobody there moves,
// sizes or frames windows, and full screen is the machine's own job.
bool HasWindowManager(SDL_Window* window);

}  // namespace machine
