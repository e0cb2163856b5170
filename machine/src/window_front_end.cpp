// SPDX-License-Identifier: GPL-2.0-or-later
// The window front end: the screen scaled with its aspect kept, the host's keys and pointer.
#include "window_front_end.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio_out.h"
#include "clock.h"
#include "host_keys.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "power.h"
#include "screenshot.h"
#include "window_geometry.h"
#include "window_manager.h"
#include "window_renderer.h"

namespace machine {
namespace {

// Room for a window manager's frame until the window is shown and its frame is known.
constexpr int kFrameRoomW = 16, kFrameRoomH = 48;
// How long the machine waits for a window manager to tell the window's frame; a busy desktop
// may take seconds.
constexpr auto kPlacing = std::chrono::seconds(10);
// A note in the window's title (a screenshot saved) shows this long.
constexpr auto kTitleNote = std::chrono::seconds(3);

bool FrameKnown(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + bottom > 0;
}

std::string Seconds(int n) { return n == 1 ? "a second" : std::to_string(n) + " seconds"; }

// SDL falls back on drivers that show nothing; a window nobody sees is no window.
bool RealDisplay() {
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && std::string(asked).find(driver) != std::string::npos) return true;
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "machine: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "JQ_DISPLAY=headless runs without one\n");
    else
        std::fprintf(stderr, "machine: cannot open a window: SDL reaches no display, only its %s driver; "
                             "JQ_DISPLAY=headless runs without one\n", driver.c_str());
    return false;
}

}  // namespace

std::unique_ptr<FrontEnd> HostFrontEnd(const MachineConfig& config) {
    return std::make_unique<WindowFrontEnd>(config);
}

int WindowFrontEnd::Run(ProgramMain program, int argc, char** argv) {
    if (!Open()) return 2;
    ClockStart(config_.clock);   // machine time starts with the program, not with the window
    mainThread_ = std::this_thread::get_id();
    ScreenChanged();
    std::thread([=] { MachineExit(ProgramEnded(program(argc, argv))); }).detach();
    Serve();
}

void WindowFrontEnd::ScreenChanged() {
    if (closing_) return;
    {
        std::lock_guard lock(screenMutex_);
        if (!UpdateHostScreen(&screen_)) return;
        ++serial_;
    }
    // Wake the window only when there is something new to show.
    if (!frameEventPending_.exchange(true)) {
        SDL_Event e{};
        e.type = frameEvent_;
        SDL_PushEvent(&e);
    }
}

void WindowFrontEnd::End(int status) {
    if (std::this_thread::get_id() == mainThread_) EndProcess(status);
    // A program that failed leaves the report of what it could not open, as a closing text.
    if (status != 0 && !FailureReport().empty() && !closing_) ShowOnTextScreen(FailureReport());
    ScreenChanged();   // the screen as the program left it
    SDL_Event e{};
    e.type = exitEvent_;
    e.user.code = status;
    SDL_PushEvent(&e);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool WindowFrontEnd::Open() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    KeepXErrors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        return false;
    }
    if (!RealDisplay()) {
        SDL_Quit();
        return false;
    }
    exitEvent_ = SDL_RegisterEvents(2);
    frameEvent_ = exitEvent_ + 1;
    window_ = SDL_CreateWindow(config_.window.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWindowUnit.w, kWindowUnit.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_ || !renderer_.Open(window_, config_.scaling)) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        Teardown();
        return false;
    }
    WatchWindow(window_);
    managed_ = HasWindowManager(window_);
    if (config_.scale == 0) remembered_ = ReadWindowPlace(config_.window.stateName);
    SDL_SetWindowMinimumSize(window_, kWindowUnit.w, kWindowUnit.h);
    SetIcon();
    Place();
    SDL_ShowWindow(window_);
    placed_ = !managed_;
    // Full screen first: placed with the frame as it leaves full screen.
    if (managed_ && config_.display != DisplayKind::Fullscreen) placeUntil_ = Clock::now() + kPlacing;
    if (config_.display == DisplayKind::Fullscreen) SetFullscreen(true);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

// The first size and place: where the last run's window was, when that still fits the desktop's
// work area with the window's frame; else the largest that fits with the frame (or room for one
// while it is not known yet), centred in it. A window manager tells the frame only after it has
// framed the window: then the window is placed again, once (for a window started full screen,
// as it leaves full screen).
void WindowFrontEnd::Place() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) != 0)
        usable = {0, 0, kWindowUnit.w, kWindowUnit.h};
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    const FrameSize frame{left, top, right, bottom};   // none while it is not known
    int frameW = left + right, frameH = top + bottom;
    if (managed_ && frameH == 0) {   // not shown yet, or a frame we cannot know
        frameW = kFrameRoomW;
        frameH = kFrameRoomH;
        top = kFrameRoomH - kFrameRoomW / 2;
        left = kFrameRoomW / 2;
    }
    Extent size = FirstWindowSize({usable.w - frameW, usable.h - frameH}, config_.scale, config_.scaling);
    int x = usable.x + left + std::max(usable.w - frameW - size.w, 0) / 2;
    int y = usable.y + top + std::max(usable.h - frameH - size.h, 0) / 2;
    if (remembered_) {
        const WindowPlace& r = *remembered_;
        if (FitsArea({r.x, r.y, r.w, r.h}, {usable.x, usable.y, usable.w, usable.h}, frame)) {
            size = {r.w, r.h};
            x = r.x;
            y = r.y;
        }
    }
    SDL_SetWindowSize(window_, size.w, size.h);
    SDL_SetWindowPosition(window_, x, y);
}

// The icon from the PNG the host gave.
void WindowFrontEnd::SetIcon() {
    const std::vector<uint8_t>& bytes = config_.window.iconPng;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32,
                                                           int(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// Frames are handed over at most 60 times a second, by our own clock; with nothing new to
// show the loop sleeps in the event wait.
void WindowFrontEnd::Serve() {
    const auto period = std::chrono::microseconds(16667);
    auto nextPresent = Clock::now();
    auto msUntil = [](Clock::time_point t) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
        return int(std::clamp<int64_t>(ms, 0, 1000));
    };
    for (;;) {
        int timeout = -1;
        auto placing = Clock::now() < placeUntil_ ? Clock::now() + std::chrono::milliseconds(20) : Clock::time_point::max();
        for (auto at : {pending_ ? nextPresent : Clock::time_point::max(), powerOffAt_, endAt_, placing, titleUntil_})
            if (at != Clock::time_point::max()) timeout = timeout < 0 ? msUntil(at) : std::min(timeout, msUntil(at));
        if (WindowGone()) timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        SDL_Event e;
        if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) {
            do Handle(e);
            while (SDL_PollEvent(&e));
        }
        // Another client destroyed the window: the same as closing it.
        if (WindowGone() && !closing_) Closed();
        auto now = Clock::now();
        if (now < placeUntil_ && !full_ && FrameKnown(window_)) {
            Place();
            placed_ = true;
            placeUntil_ = Clock::time_point::min();
        }
        if (now >= titleUntil_) {
            SDL_SetWindowTitle(window_, config_.window.title.c_str());
            titleUntil_ = Clock::time_point::max();
        }
        if (now >= powerOffAt_) {
            std::fprintf(stderr, "machine: powered off: the program did not end within %s of the window closing\n",
                         Seconds(config_.window.closeGraceSeconds).c_str());
            EndProcess(3);
        }
        if (now >= endAt_) EndProcess(endStatus_);
        if (pending_ && now >= nextPresent && !closing_) {
            Present(force_);
            force_ = pending_ = false;
            // The screen shown before the program starts is blank: its first own frame follows at once.
            nextPresent = presented_++ == 0 ? now : std::max(nextPresent + period, now);
        }
    }
}

void WindowFrontEnd::Handle(const SDL_Event& e) {
    if (e.type == exitEvent_) return Ended(e.user.code);
    if (e.type == frameEvent_) {
        frameEventPending_ = false;
        pending_ = true;
        return;
    }
    if (endStatus_ >= 0) {   // the program's last screen shows: a key, a click or a close ends it
        if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_MOUSEBUTTONDOWN)
            EndProcess(endStatus_);
        if (e.type == SDL_WINDOWEVENT) force_ = pending_ = true;
        return;
    }
    switch (e.type) {
        case SDL_QUIT: Closed(); break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = e.key.keysym;
            if (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT)) {
                if (!e.key.repeat) SetFullscreen(!full_);
            } else if (k.sym == SDLK_PRINTSCREEN || (k.sym == SDLK_F5 && (k.mod & KMOD_CTRL))) {
                if (!e.key.repeat) SaveScreen();
            } else if (std::string name = HostKeyName(k); !name.empty()) {
                KeyboardType(name);
            }
            break;
        }
        case SDL_MOUSEMOTION: MovePointer(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = e.button.button == SDL_BUTTON_LEFT    ? kButtonLeft
                         : e.button.button == SDL_BUTTON_RIGHT  ? kButtonRight
                         : e.button.button == SDL_BUTTON_MIDDLE ? kButtonMiddle
                                                                : 0;
            MovePointer(e.button.x, e.button.y);
            if (button) MouseHostButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const std::string& key = e.wheel.y > 0 ? config_.window.wheelUp : config_.window.wheelDown;
            if (e.wheel.y != 0 && !key.empty()) KeyboardType(key);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !managed_ && !full_ &&
                (e.window.data1 < kWindowUnit.w || e.window.data2 < kWindowUnit.h)) {
                // Without a window manager nobody keeps to the smallest size but us.
                SDL_SetWindowSize(window_, std::max(e.window.data1, kWindowUnit.w),
                                  std::max(e.window.data2, kWindowUnit.h));
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                force_ = pending_ = true;
            break;
        default: break;
    }
}

// The window's close button (SDL turns SIGINT and SIGTERM into the same event): the window goes
// and the sound stops at once; the close keys are typed, and machine time runs free so that
// whatever the program waits for comes at once; the power goes off when it has not ended in
// time, or at a second close.
void WindowFrontEnd::Closed() {
    if (config_.window.closeKeys.empty() || closing_) {
        std::fprintf(stderr, "machine: powered off: the window was closed%s\n", closing_ ? " again" : "");
        EndProcess(3);
    }
    NoteWindowed();
    closing_ = true;
    SDL_HideWindow(window_);
    AudioMute();
    ClockRunFree();
    for (const std::string& key : config_.window.closeKeys) KeyboardType(key);
    KeyboardWake();
    powerOffAt_ = Clock::now() + std::chrono::seconds(config_.window.closeGraceSeconds);
}

// The program has ended. A text screen it leaves (a closing text, a message) stays in the
// window for a moment, as on the PC, and on the terminal too.
void WindowFrontEnd::Ended(int status) {
    if (closing_ || config_.window.lastScreenSeconds <= 0 || !ShowsText()) EndProcess(status);
    endStatus_ = status;
    endAt_ = Clock::now() + std::chrono::seconds(config_.window.lastScreenSeconds);
    force_ = pending_ = true;
}

bool WindowFrontEnd::ShowsText() {
    std::lock_guard lock(screenMutex_);
    const Frame& f = screen_.frame;
    if (f.graphics) return false;
    for (size_t i = 0; i < f.bytes.size(); i += 2)
        if (f.bytes[i] != 0 && f.bytes[i] != ' ') return true;
    return false;
}

// Alt+Enter. A window manager makes a window full screen; on a bare X server the machine
// covers the display with the window itself, and puts it back.
void WindowFrontEnd::SetFullscreen(bool on) {
    if (on == full_) return;
    if (on) NoteWindowed();
    full_ = on;
    force_ = pending_ = true;
    if (managed_) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // Started full screen, the window has not been placed with its frame yet.
        if (!on && !placed_) placeUntil_ = Clock::now() + kPlacing;
        return;
    }
    if (on) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        SDL_RaiseWindow(window_);
    } else if (windowed_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_->w, windowed_->h);
        SDL_SetWindowPosition(window_, windowed_->x, windowed_->y);
    }
}

// The window's own place while it shows as a window, placed for good: what goes back after our
// own full screen, and what the next run starts with.
void WindowFrontEnd::NoteWindowed() {
    if (full_ || !placed_ || closing_) return;
    WindowPlace p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.w, &p.h);
    windowed_ = p;
}

void WindowFrontEnd::KeepWindowed() {
    NoteWindowed();
    if (!windowed_ || config_.window.stateName.empty()) return;
    std::string why;
    if (!WriteWindowPlace(config_.window.stateName, *windowed_, &why))
        std::fprintf(stderr, "machine: the window's place is not kept: %s\n", why.c_str());
}

// A word in the title for a moment, the program's picture untouched.
void WindowFrontEnd::ShowInTitle(const std::string& note) {
    SDL_SetWindowTitle(window_, (note + " - " + config_.window.title).c_str());
    titleUntil_ = Clock::now() + kTitleNote;
}

// A window point -> the driver's 640 x 480 screen pixels, through where the screen is drawn.
void WindowFrontEnd::MovePointer(int x, int y) {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    const Extent output = renderer_.OutputSize();
    if (windowW <= 0 || windowH <= 0) return;
    Box box = ScreenBox({screenW_, screenH_}, output, config_.scaling);
    int px = 0, py = 0;
    OutputToDriver(box, int(int64_t(x) * output.w / windowW), int(int64_t(y) * output.h / windowH), &px, &py);
    MouseHostMove(px, py);
}

// Hands the changed rows to the renderer and shows them; everything when `force`.
void WindowFrontEnd::Present(bool force) {
    {
        std::lock_guard lock(screenMutex_);
        if (serial_ == shown_ && !force) return;
        shown_ = serial_;
        const Frame& f = screen_.frame;
        screenW_ = std::min(f.width, 640);
        screenH_ = std::min(f.height, 480);
        int top = force ? 0 : std::min(screen_.dirtyTop, screenH_);
        int bottom = force ? screenH_ : std::min(screen_.dirtyBottom, screenH_);
        if (bottom > top && screen_.pixels.size() >= size_t(f.width) * f.height)
            renderer_.Update(screen_.pixels.data() + size_t(top) * f.width, size_t(f.width), {screenW_, screenH_}, top,
                             bottom);
        screen_.dirtyTop = screen_.dirtyBottom = 0;
    }
    renderer_.Present(force);
}

// PrintScreen, Ctrl+F5: what the screen shows, as the next free PREFIX-NNN.png in the pictures
// folder's Screenshots.
void WindowFrontEnd::SaveScreen() {
    std::vector<uint32_t> pixels;
    int width, height;
    {
        std::lock_guard lock(screenMutex_);
        pixels = screen_.pixels;
        width = screen_.frame.width;
        height = screen_.frame.height;
    }
    if (pixels.size() < size_t(width) * height) return;
    std::string folder = ScreenshotFolder(), error;
    if (folder.empty()) {
        std::fprintf(stderr, "machine: no home folder to save the screen in\n");
        ShowInTitle("Screen not saved");
        return;
    }
    std::string path = SaveScreenshot(folder, config_.window.shotPrefix, pixels.data(), width, height, &error);
    if (path.empty()) {
        std::fprintf(stderr, "machine: screen not saved: %s\n", error.c_str());
        ShowInTitle("Screen not saved");
    } else {
        std::fprintf(stderr, "machine: screen saved as %s\n", path.c_str());
        ShowInTitle("Screen saved as " + path.substr(path.rfind('/') + 1));
    }
}

void WindowFrontEnd::Teardown() {
    renderer_.Close();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

void WindowFrontEnd::EndProcess(int status) {
    KeepWindowed();
    Teardown();
    MachineShutdown();
    _exit(status);
}

}  // namespace machine
