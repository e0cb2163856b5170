// SPDX-License-Identifier: GPL-2.0-or-later
// The window front end: SDL2 on the main thread, the program on a second one.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "frame.h"
#include "front_end.h"
#include "window_renderer.h"
#include "window_state.h"

struct SDL_Window;
union SDL_Event;

namespace machine {

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const MachineConfig& config) : config_(config) {}
    // Opens the window, starts the program's thread and serves the window until the process
    // ends; 2 when no window can be opened.
    int Run(ProgramMain program, int argc, char** argv) override;
    // Hands the screen over when it changed.
    void ScreenChanged() override;
    // Until the window is closed.
    bool BringsInput() const override { return !closing_; }
    [[noreturn]] void End(int status) override;

private:
    using Clock = std::chrono::steady_clock;

    bool Open();
    void Place();
    void SetIcon();
    [[noreturn]] void Serve();
    void Handle(const SDL_Event& e);
    void Closed();
    void Ended(int status);
    void SetFullscreen(bool on);
    void NoteWindowed();
    void KeepWindowed();
    void ShowInTitle(const std::string& note);
    void MovePointer(int x, int y);
    void Present(bool force);
    bool ShowsText();
    void SaveScreen();
    void Teardown();
    [[noreturn]] void EndProcess(int status);

    const MachineConfig config_;
    std::thread::id mainThread_;
    uint32_t exitEvent_ = 0, frameEvent_ = 0;
    std::atomic<bool> frameEventPending_{false};
    std::atomic<bool> closing_{false};   // the window was closed: the program is on its way out
    int presented_ = 0;                  // frames handed to the renderer

    std::mutex screenMutex_;
    HostScreen screen_;       // under screenMutex_: what the screen shows
    uint64_t serial_ = 0;     // under screenMutex_

    // The main thread's.
    SDL_Window* window_ = nullptr;
    WindowRenderer renderer_;
    int screenW_ = 640, screenH_ = 480;   // what the screen shows now
    bool managed_ = true;    // a window manager looks after the window
    bool full_ = false;
    bool placed_ = false;    // placed knowing the frame (or with none to know)
    std::optional<WindowPlace> remembered_;   // where the last run's window was
    std::optional<WindowPlace> windowed_;     // the window's own place, before full screen or a close
    uint64_t shown_ = ~uint64_t(0);          // the serial presented last
    bool force_ = true, pending_ = true;     // present everything; a present is due
    Clock::time_point placeUntil_ = Clock::time_point::min();   // while the frame may still come
    Clock::time_point titleUntil_ = Clock::time_point::max();   // a note shows in the title till then
    Clock::time_point powerOffAt_ = Clock::time_point::max();
    int endStatus_ = -1;                     // the program has ended: its status, while its last screen shows
    Clock::time_point endAt_ = Clock::time_point::max();
};

}  // namespace machine
