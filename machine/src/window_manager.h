// SPDX-License-Identifier: GPL-2.0-or-later
// The window system under the machine's window: whether a window manager looks after it, and
// X errors, which Xlib would otherwise end the process for.
#pragma once

struct SDL_Window;

namespace machine {

// False only on a bare X server (no EWMH window manager is running): nobody there moves,
// sizes or frames windows, and full screen is the machine's own job.
bool HasWindowManager(SDL_Window* window);

// From here on an X error no longer ends the process (Xlib's default): a request that raced the
// window manager, or one about a window that has gone, is dropped. Call it before SDL's video
// starts: SDL hands errors on to the handler it found, and puts that one back as it closes, when
// replies to the last requests may still come.
void KeepXErrors();
// Notes that the window itself was destroyed by another client (its DestroyNotify, or a
// BadWindow naming it). Call it on the thread that serves the window, once the window exists.
void WatchWindow(SDL_Window* window);
// The window was destroyed by someone else: it is gone for good. SDL's wake-ups went through the
// window, so a loop waiting for events must not wait long.
bool WindowGone();

}  // namespace machine
