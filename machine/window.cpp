// The window front end: the screen scaled with its aspect kept, the host's keys and pointer.
#include "machine/window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "machine/clock.h"
#include "machine/frame.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/png_writer.h"
#include "machine/power.h"

namespace machine {
namespace {

// Two threads meet here. The program's thread publishes screens into g_screen and posts SDL
// events; the main thread waits for those events, draws, and feeds keys and pointer back. The SDL
// objects further down are used by the main thread alone.
std::atomic<bool> g_active{false};
std::thread::id g_mainThread;
Uint32 g_exitEvent = 0, g_frameEvent = 0;
// True while a frame event is queued, so the queue holds at most one however many frames are
// published before the main thread gets to it.
std::atomic<bool> g_frameEventPending{false};

std::mutex g_frameMutex;
HostScreen g_screen;      // under g_frameMutex: what the screen shows
uint64_t g_serial = 0;    // under g_frameMutex

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;

struct HostKey {
    SDL_Keycode key;
    const char* name;
};

// Keys that go by name whatever the modifiers. Both Enter keys map to the same name, and each name
// has to be one that KeyByName knows, or the key is dropped.
const HostKey kHostKeys[] = {
    {SDLK_ESCAPE, "Esc"},       {SDLK_RETURN, "Return"},     {SDLK_KP_ENTER, "Return"},
    {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},        {SDLK_SPACE, "Space"},
    {SDLK_UP, "Up"},            {SDLK_DOWN, "Down"},         {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},      {SDLK_PAGEUP, "PageUp"},     {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_HOME, "Home"},        {SDLK_END, "End"},           {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},    {SDLK_F1, "F1"},             {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},            {SDLK_F4, "F4"},             {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},            {SDLK_F7, "F7"},             {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},            {SDLK_F10, "F10"},           {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
};

// Goes from the texture back to the window, since a texture belongs to its renderer and the
// renderer to its window. The null checks let it clean up after a start that failed halfway.
void Teardown() {
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    SDL_Quit();
}

[[noreturn]] void EndProcess(int status) {
    Teardown();
    MachineShutdown();
    // _exit skips static destructors and atexit handlers, which would otherwise run while the
    // detached program thread may still be using the same globals.
    _exit(status);
}

void TypeKey(const SDL_Keysym& sym) {
    const char* name = nullptr;
    char single[2] = {0, 0};
    for (const HostKey& k : kHostKeys)
        if (k.key == sym.sym) name = k.name;
    if (name == nullptr) {
        if (sym.sym >= SDLK_a && sym.sym <= SDLK_z) {
            // Shift and Caps Lock cancel each other: either one alone gives 'A', both together
            // give 'a'.
            bool upper = ((sym.mod & KMOD_SHIFT) != 0) != ((sym.mod & KMOD_CAPS) != 0);
            single[0] = char((upper ? 'A' : 'a') + (sym.sym - SDLK_a));
        } else if (sym.sym >= SDLK_0 && sym.sym <= SDLK_9) {
            // Shift is not looked at here, so Shift+1 still types '1'.
            single[0] = char('0' + (sym.sym - SDLK_0));
        } else {
            // Punctuation and other keys outside the table, letters and digits type nothing.
            return;
        }
        name = single;
    }
    uint8_t ascii = 0, scan = 0;
    if (KeyByName(name, &ascii, &scan)) KeyboardPush(ascii, scan);
}

void SaveScreen() {
    std::vector<uint32_t> pixels;
    int width, height;
    {
        // Only the copy is made under the lock, so the program's thread is not held up in
        // WindowPublishFrame while the file is written.
        std::lock_guard lock(g_frameMutex);
        pixels = g_screen.pixels;
        width = g_screen.frame.width;
        height = g_screen.frame.height;
    }
    if (pixels.size() < size_t(width) * height) return;
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "jqreader-%03d.png", n);
        // Existing files are kept: with 001 and 002 present, the screen goes to 003. The name is
        // relative, so it lands in the current directory.
        if (access(name, F_OK) == 0) continue;
        if (WritePng(name, pixels.data(), width, height))
            std::fprintf(stderr, "machine: screen saved as %s\n", name);
        else
            std::fprintf(stderr, "machine: cannot write %s\n", name);
        // A failed write ends the search too; the next number is not tried.
        return;
    }
    std::fprintf(stderr, "machine: no free jqreader-NNN.png name left\n");
}

// Pointer in the renderer's logical pixels -> the driver's 640 x 480 screen pixels.
void MovePointer(int x, int y) {
    int w = 640, h = 480;
    // Present sets the logical size to the current frame's, so the mapping follows the screen
    // mode. In a 320 x 200 frame, the point (319, 100) becomes (638, 240).
    SDL_RenderGetLogicalSize(g_renderer, &w, &h);
    if (w <= 0 || h <= 0) return;
    // Clamping first keeps a pointer over the black borders at the nearest screen edge.
    int px = std::clamp(x, 0, w - 1) * 640 / w, py = std::clamp(y, 0, h - 1) * 480 / h;
    MouseHostMove(px, py);
}

// Hands the changed rows to the texture and presents it.
void Present(uint64_t* shown, bool force) {
    SDL_Rect area{0, 0, 640, 480};
    {
        // Held through the texture upload, because the upload reads g_screen.pixels directly while
        // the program's thread could be changing it.
        std::lock_guard lock(g_frameMutex);
        if (g_serial == *shown && !force) return;
        *shown = g_serial;
        const Frame& f = g_screen.frame;
        area.w = std::min(f.width, 640);
        area.h = std::min(f.height, 480);
        // With dirty rows 100 to 116, a rectangle of 16 rows starting at 100 is uploaded, read
        // from 100 * f.width pixels into the buffer. A forced present takes all rows.
        int top = force ? 0 : std::min(g_screen.dirtyTop, area.h);
        int bottom = force ? area.h : std::min(g_screen.dirtyBottom, area.h);
        // The size check keeps the upload from reading past the end of a buffer smaller than the
        // frame's dimensions.
        if (bottom > top && g_screen.pixels.size() >= size_t(f.width) * f.height) {
            SDL_Rect rows{0, top, area.w, bottom - top};
            SDL_UpdateTexture(g_texture, &rows, g_screen.pixels.data() + size_t(top) * f.width, f.width * 4);
        }
        // Cleared under the same lock as the upload, so rows changed by a later update are not
        // wiped from the range before they are shown.
        g_screen.dirtyTop = g_screen.dirtyBottom = 0;
    }
    SDL_RenderSetLogicalSize(g_renderer, area.w, area.h);
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    // Only the part of the 640 x 480 texture that the frame fills is drawn, stretched over the
    // whole logical area.
    SDL_RenderCopy(g_renderer, g_texture, &area, nullptr);
    SDL_RenderPresent(g_renderer);
}

int InitialScale(const MachineConfig& config) {
    if (config.scale > 0) return config.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // A usable area of 1920 x 1053 gives min(3, 1005 / 480) = 2.
    int scale = std::min(usable.w / 640, (usable.h - 48) / 480);   // room for the title bar
    return std::max(scale, 1);
}

}  // namespace

// Relaxed order is enough for the flag itself, but reading it does not make other data visible to
// the caller.
bool WindowActive() { return g_active.load(std::memory_order_relaxed); }

void WindowPublishFrame() {
    {
        std::lock_guard lock(g_frameMutex);
        // With no change the serial stays as it is, so the main thread is not woken.
        if (!UpdateHostScreen(&g_screen)) return;
        ++g_serial;
    }
    // Wake the window only when there is something new to show.
    if (!g_frameEventPending.exchange(true)) {
        SDL_Event e{};
        e.type = g_frameEvent;
        SDL_PushEvent(&e);
    }
}

void WindowExit(int status) {
    // On the main thread there is no loop left to serve an exit event, so the process ends right
    // here.
    if (std::this_thread::get_id() == g_mainThread) EndProcess(status);
    SDL_Event e{};
    e.type = g_exitEvent;
    e.user.code = status;
    SDL_PushEvent(&e);
    // The caller must not run on after asking for the exit; this thread sleeps until EndProcess on
    // the main thread ends the process.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int WindowRun(const MachineConfig& config, ProgramMain program, int argc, char** argv) {
    PowerOn(config, false);   // a bad script stops here, before any window shows
    // Both hints are set before the objects they affect exist: SDL reads the scale quality when a
    // texture is created and the vsync hint when a renderer is. Vsync is off because the loop
    // below paces itself.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        return 2;
    }
    // Returns the first of two consecutive event numbers; the second becomes the frame event.
    g_exitEvent = SDL_RegisterEvents(2);
    g_frameEvent = g_exitEvent + 1;
    int scale = InitialScale(config);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.display == DisplayKind::Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    g_window = SDL_CreateWindow("jqreader", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                480 * scale, flags);
    if (g_window) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
    if (g_window && !g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    if (g_renderer)
        g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    // Each step runs only if the one before it worked, so a missing texture stands for a failure
    // at any of them.
    if (!g_texture) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        Teardown();
        return 2;
    }
    SDL_RenderSetLogicalSize(g_renderer, 640, 400);
    SDL_ShowCursor(SDL_DISABLE);

    ClockStart(config.clock);   // machine time starts with the program, not with the window
    // Set before the program's thread starts, since WindowExit compares against it.
    g_mainThread = std::this_thread::get_id();
    WindowPublishFrame();
    g_active = true;
    // When the program returns, its result goes to MachineExit. The thread is detached because the
    // main thread never joins it: the loop below ends only through EndProcess.
    std::thread([=] { MachineExit(program(argc, argv)); }).detach();

    // Frames are handed over at most 60 times a second, by our own clock; with nothing new
    // to show the loop sleeps in the event wait.
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    auto nextPresent = Clock::now();
    Clock::time_point powerOffAt = Clock::time_point::max();
    // A value the serial does not start from, so the first screen counts as new.
    uint64_t shown = ~uint64_t(0);
    bool force = true, pending = true;
    // The + 1 makes up for the truncated fraction, so the wait does not end just before its
    // deadline: 5.4 ms left becomes 6. Past times give 0, and waits beyond a second are cut to
    // 1000 and worked out again on the next round.
    auto msUntil = [](Clock::time_point t) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
        return int(std::clamp<int64_t>(ms, 0, 1000));
    };
    for (;;) {
        // Negative means that nothing is due, and the loop sleeps until an event comes.
        int timeout = -1;
        if (pending) timeout = msUntil(nextPresent);
        if (powerOffAt != Clock::time_point::max())
            timeout = timeout < 0 ? msUntil(powerOffAt) : std::min(timeout, msUntil(powerOffAt));
        SDL_Event e;
        if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) {
            // Empties the queue before drawing, so a burst of events costs one present at most.
            do {
                if (e.type == g_exitEvent) EndProcess(e.user.code);
                if (e.type == g_frameEvent) {
                    // Cleared before the screen is read in Present, so a frame published from here
                    // on posts a new event.
                    g_frameEventPending = false;
                    pending = true;
                    // In a do-while this goes to the SDL_PollEvent condition, so the next queued
                    // event is taken.
                    continue;
                }
                switch (e.type) {
                    case SDL_QUIT:
                        // Closing the window is the reader's confirmed exit.
                        KeyboardPush(27, 1);
                        KeyboardPush(27, 1);
                        // Only the first close sets the deadline; closing again pushes the keys
                        // again but does not extend the time.
                        if (powerOffAt == Clock::time_point::max()) powerOffAt = Clock::now() + std::chrono::seconds(1);
                        break;
                    case SDL_KEYDOWN:
                        if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                            // A held key toggles once. The combination is used up here and does
                            // not reach the program, even when repeating.
                            if (!e.key.repeat) {
                                bool full = SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                                SDL_SetWindowFullscreen(g_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                                force = pending = true;
                            }
                        } else if (e.key.keysym.sym == SDLK_PRINTSCREEN) {
                            if (!e.key.repeat) SaveScreen();
                        } else {
                            TypeKey(e.key.keysym);
                        }
                        break;
                    case SDL_MOUSEMOTION: MovePointer(e.motion.x, e.motion.y); break;
                    case SDL_MOUSEBUTTONDOWN:
                    case SDL_MOUSEBUTTONUP: {
                        int button = e.button.button == SDL_BUTTON_LEFT    ? kButtonLeft
                                     : e.button.button == SDL_BUTTON_RIGHT  ? kButtonRight
                                     : e.button.button == SDL_BUTTON_MIDDLE ? kButtonMiddle
                                                                            : 0;
                        // The pointer is moved first, so the button change is reported at the
                        // place of the click. Other buttons give 0 and only move it.
                        MovePointer(e.button.x, e.button.y);
                        if (button) MouseHostButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                        break;
                    }
                    case SDL_MOUSEWHEEL:
                        // One key per wheel event, however large its step; sideways movement
                        // pushes nothing.
                        if (e.wheel.y > 0) KeyboardPush(0, 72);
                        if (e.wheel.y < 0) KeyboardPush(0, 80);
                        break;
                    case SDL_WINDOWEVENT:
                        // The window's contents may be lost or have a new size, so everything is
                        // drawn again even though the serial is unchanged.
                        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                            force = pending = true;
                        break;
                    default: break;
                }
            } while (SDL_PollEvent(&e));
        }
        auto now = Clock::now();
        // Checked after the events, so an exit event already taken from the queue ends the process
        // with the program's own status instead of 3.
        if (now >= powerOffAt) {
            std::fprintf(stderr, "machine: powered off: the program did not end within a second of the window closing\n");
            EndProcess(3);
        }
        if (pending && now >= nextPresent) {
            Present(&shown, force);
            force = pending = false;
            // Steps by the period to keep an even rate, but does not catch up after a pause: due
            // at 100 ms and presented at 105, the next is due at 116.667; presented at 500, it is
            // due at 500.
            nextPresent = std::max(nextPresent + period, now);
        }
    }
}

}  // namespace machine
