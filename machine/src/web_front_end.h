// SPDX-License-Identifier: GPL-2.0-or-later
// The web front end: the program runs on the page's own thread and gives the browser its turn
// whenever it waits (Asyncify unwinds it to the browser and back); the screen is a canvas, the
// pointer, keys and wheel come from the page's events (web_front_end.js).
#pragma once
#include <cstdint>
#include <vector>

#include "frame.h"
#include "front_end.h"
#include "host_wait.h"

namespace machine {

class WebFrontEnd : public FrontEnd {
public:
    explicit WebFrontEnd(const MachineConfig& config) : config_(config) {}
    // Shows the canvas and runs the program; never returns, the page lives on after the end.
    int Run(ProgramMain program, int argc, char** argv) override;
    // Marks the screen for the next turn of the browser, and takes one when the program has
    // kept it waiting too long.
    void ScreenChanged() override;
    bool BringsInput() const override { return true; }
    // Shows the end on the page and keeps the program asleep from then on.
    [[noreturn]] void End(int status) override;

    // The program's waits: the screen is handed over, then the browser runs until `until`, or,
    // with `ready`, until the input it tells of has come (also while the screen is handed over).
    void Wait(HostClock::time_point until, bool (*ready)());

    // The page's events. Pointer positions are in the canvas's pixels, `width` x `height`
    // being its size.
    void Pointer(int x, int y, int width, int height);
    void Button(int button, bool down);
    bool Key(const char* name);     // a key event's `key`; false for one the PC does not have
    void Wheel(int turns);          // > 0 up, < 0 down
    // What the screen shows now as a PNG file, as the script's `shot` saves it.
    const std::vector<uint8_t>& Shot();
    const std::vector<uint8_t>& LastShot() const { return shot_; }

private:
    void Present();

    const MachineConfig config_;
    HostScreen screen_;
    std::vector<uint32_t> rgba_;    // screen_.pixels as the canvas takes them
    bool changed_ = true, force_ = true;
    int shownHeight_ = 0;
    HostClock::time_point lastTurn_;
    std::vector<uint8_t> shot_;
};

}  // namespace machine
