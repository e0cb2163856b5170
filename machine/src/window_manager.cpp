// SPDX-License-Identifier: GPL-2.0-or-later
// The EWMH check: the root window names a window manager's window, which names itself. X errors
// recorded rather than fatal, and the window's destruction by another client.
#include "window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>

namespace machine {
namespace {

std::atomic<bool> g_gone{false};

#if defined(SDL_VIDEO_DRIVER_X11)
int IgnoreError(Display*, XErrorEvent*) { return 0; }

std::atomic<unsigned long> g_window{0};   // the X window watched

int RecordError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->resourceid == g_window) g_gone = true;
    return 0;
}

// Raw X events are let through only for the window's destruction; the rest SDL has turned into
// its own events already.
int KeepDestroyNotify(void*, SDL_Event* e) {
    if (e->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* m = e->syswm.msg;
    if (m == nullptr || m->subsystem != SDL_SYSWM_X11 || m->msg.x11.event.type != DestroyNotify ||
        m->msg.x11.event.xdestroywindow.window != g_window)
        return 0;
    g_gone = true;
    return 1;
}

// The window that `of`'s _NET_SUPPORTING_WM_CHECK names, or None.
Window CheckWindow(Display* display, Window of) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<Window*>(data);
    if (data != nullptr) XFree(data);
    return named;
}
#endif

}  // namespace

bool HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        // A manager that went away leaves its window's number behind: asking about it is an error.
        XSync(display, False);
        auto previous = XSetErrorHandler(IgnoreError);
        Window manager = CheckWindow(display, DefaultRootWindow(display));
        bool alive = manager != None && CheckWindow(display, manager) == manager;
        XSync(display, False);
        XSetErrorHandler(previous);
        return alive;
    }
#endif
    return true;   // Wayland and the others always have a compositor in charge
}

void KeepXErrors() {
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetErrorHandler(RecordError);
#endif
}

void WatchWindow(SDL_Window* window) {
    g_gone = false;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_window = info.info.x11.window;
    SDL_SetEventFilter(KeepDestroyNotify, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

bool WindowGone() { return g_gone; }

}  // namespace machine
