// The window front end: SDL2 on the main thread, the program on a second one.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "frame.h"
#include "front_end.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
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
    [[noreturn]] void Serve();
    void Handle(const SDL_Event& e);
    void Closed();
    void MovePointer(int x, int y);
    void Present(bool force);
    void SaveScreen();
    void Teardown();
    [[noreturn]] void EndProcess(int status);

    const MachineConfig config_;
    std::thread::id mainThread_;
    uint32_t exitEvent_ = 0, frameEvent_ = 0;
    std::atomic<bool> frameEventPending_{false};
    std::atomic<bool> closing_{false};   // the window was closed: the program is on its way out

    std::mutex screenMutex_;
    HostScreen screen_;       // under screenMutex_: what the screen shows
    uint64_t serial_ = 0;     // under screenMutex_

    // The main thread's.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint64_t shown_ = ~uint64_t(0);          // the serial presented last
    bool force_ = true, pending_ = true;     // present everything; a present is due
    Clock::time_point powerOffAt_ = Clock::time_point::max();
};

}  // namespace machine
