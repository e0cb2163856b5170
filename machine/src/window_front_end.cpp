// The window front end: the screen scaled with its aspect kept, the host's keys and pointer.
#include "window_front_end.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "clock.h"
#include "host_keys.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "png_writer.h"
#include "power.h"
#include "window_renderer.h"

namespace machine {
namespace {

int InitialScale(const MachineConfig& config) {
    if (config.scale > 0) return config.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = std::min(usable.w / 640, (usable.h - 48) / 480);   // room for the title bar
    return std::max(scale, 1);
}

std::string Seconds(int n) { return n == 1 ? "a second" : std::to_string(n) + " seconds"; }

}  // namespace

int WindowFrontEnd::Run(ProgramMain program, int argc, char** argv) {
    if (!Open()) return 2;
    ClockStart(config_.clock);   // machine time starts with the program, not with the window
    mainThread_ = std::this_thread::get_id();
    ScreenChanged();
    std::thread([=] { MachineExit(program(argc, argv)); }).detach();
    Serve();
}

void WindowFrontEnd::ScreenChanged() {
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
    SDL_Event e{};
    e.type = exitEvent_;
    e.user.code = status;
    SDL_PushEvent(&e);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool WindowFrontEnd::Open() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        return false;
    }
    exitEvent_ = SDL_RegisterEvents(2);
    frameEvent_ = exitEvent_ + 1;
    int scale = InitialScale(config_);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config_.display == DisplayKind::Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(config_.window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               640 * scale, 480 * scale, flags);
    if (window_) renderer_ = CreateWindowRenderer(window_);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!texture_) {
        std::fprintf(stderr, "machine: cannot open a window: %s (JQ_DISPLAY=headless runs without one)\n",
                     SDL_GetError());
        Teardown();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer_, 640, 400);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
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
        if (pending_) timeout = msUntil(nextPresent);
        if (powerOffAt_ != Clock::time_point::max())
            timeout = timeout < 0 ? msUntil(powerOffAt_) : std::min(timeout, msUntil(powerOffAt_));
        SDL_Event e;
        if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) {
            do Handle(e);
            while (SDL_PollEvent(&e));
        }
        auto now = Clock::now();
        if (now >= powerOffAt_) {
            std::fprintf(stderr, "machine: powered off: the program did not end within %s of the window closing\n",
                         Seconds(config_.window.closeGraceSeconds).c_str());
            EndProcess(3);
        }
        if (pending_ && now >= nextPresent) {
            Present(force_);
            force_ = pending_ = false;
            nextPresent = std::max(nextPresent + period, now);
        }
    }
}

void WindowFrontEnd::Handle(const SDL_Event& e) {
    if (e.type == exitEvent_) EndProcess(e.user.code);
    if (e.type == frameEvent_) {
        frameEventPending_ = false;
        pending_ = true;
        return;
    }
    switch (e.type) {
        case SDL_QUIT: Closed(); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                if (!e.key.repeat) {
                    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    force_ = pending_ = true;
                }
            } else if (e.key.keysym.sym == SDLK_PRINTSCREEN) {
                if (!e.key.repeat) SaveScreen();
            } else if (std::string name = HostKeyName(e.key.keysym); !name.empty()) {
                KeyboardType(name);
            }
            break;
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
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                force_ = pending_ = true;
            break;
        default: break;
    }
}

// The window's close button (SDL turns SIGTERM into the same event): the close keys, and the
// power goes off when the program has not ended in time.
void WindowFrontEnd::Closed() {
    if (config_.window.closeKeys.empty()) {
        std::fprintf(stderr, "machine: powered off: the window was closed\n");
        EndProcess(3);
    }
    for (const std::string& key : config_.window.closeKeys) KeyboardType(key);
    if (powerOffAt_ == Clock::time_point::max())
        powerOffAt_ = Clock::now() + std::chrono::seconds(config_.window.closeGraceSeconds);
}

// Pointer in the renderer's logical pixels -> the driver's 640 x 480 screen pixels.
void WindowFrontEnd::MovePointer(int x, int y) {
    int w = 640, h = 480;
    SDL_RenderGetLogicalSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) return;
    int px = std::clamp(x, 0, w - 1) * 640 / w, py = std::clamp(y, 0, h - 1) * 480 / h;
    MouseHostMove(px, py);
}

// Hands the changed rows to the texture and presents it.
void WindowFrontEnd::Present(bool force) {
    SDL_Rect area{0, 0, 640, 480};
    {
        std::lock_guard lock(screenMutex_);
        if (serial_ == shown_ && !force) return;
        shown_ = serial_;
        const Frame& f = screen_.frame;
        area.w = std::min(f.width, 640);
        area.h = std::min(f.height, 480);
        int top = force ? 0 : std::min(screen_.dirtyTop, area.h);
        int bottom = force ? area.h : std::min(screen_.dirtyBottom, area.h);
        if (bottom > top && screen_.pixels.size() >= size_t(f.width) * f.height) {
            SDL_Rect rows{0, top, area.w, bottom - top};
            SDL_UpdateTexture(texture_, &rows, screen_.pixels.data() + size_t(top) * f.width, f.width * 4);
        }
        screen_.dirtyTop = screen_.dirtyBottom = 0;
    }
    SDL_RenderSetLogicalSize(renderer_, area.w, area.h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, &area, nullptr);
    SDL_RenderPresent(renderer_);
}

// PrintScreen: what the screen shows, as the next free PREFIX-NNN.png.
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
    const std::string& prefix = config_.window.shotPrefix;
    for (int n = 1; n <= 999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", n);
        std::string name = prefix + number + ".png";
        if (access(name.c_str(), F_OK) == 0) continue;
        if (WritePng(name, pixels.data(), width, height))
            std::fprintf(stderr, "machine: screen saved as %s\n", name.c_str());
        else
            std::fprintf(stderr, "machine: cannot write %s\n", name.c_str());
        return;
    }
    std::fprintf(stderr, "machine: no free %s-NNN.png name left\n", prefix.c_str());
}

void WindowFrontEnd::Teardown() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

void WindowFrontEnd::EndProcess(int status) {
    Teardown();
    MachineShutdown();
    _exit(status);
}

}  // namespace machine
