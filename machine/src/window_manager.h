// The window system under the machine's window: whether a window manager looks after it, and
// X errors, which Xlib would otherwise end the process for.
#pragma once

struct SDL_Window;

namespace machine {

// False only on a bare X server (no EWMH window manager is running): nobody there moves,
// sizes or frames windows, and full screen is the machine's own job.
bool HasWindowManager(SDL_Window* window);

// From here on an X error no longer ends the process (Xlib's default): a request that raced the
// window manager, or one about a window that has gone, is dropped. That the window itself was
// destroyed by another client (its DestroyNotify, or a BadWindow naming it) is noted. Call it on
// the thread that serves the window, once the window exists.
void WatchWindow(SDL_Window* window);
// The window was destroyed by someone else: it is gone for good. SDL's wake-ups went through the
// window, so a loop waiting for events must not wait long.
bool WindowGone();
// The replies to requests still in flight, errors included, are taken with the handler above:
// call it before SDL_Quit, which puts Xlib's own back.
void DrainXErrors();

}  // namespace machine
