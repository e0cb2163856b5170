// The EWMH check: the root window names a window manager's window, which names itself.
#include "window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace machine {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
int IgnoreError(Display*, XErrorEvent*) { return 0; }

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

}  // namespace machine
