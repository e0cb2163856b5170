// SPDX-License-Identifier: GPL-2.0-or-later
// The web front end's C++ side: presenting, waiting, and the page's events (exported to it).
#include "web_front_end.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <climits>

#include "clock.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "png_encoder.h"
#include "power.h"
#include "web_keys.h"

// web_front_end.js
extern "C" {
void jq_web_open(const char* title, int scale);
void jq_web_present(const uint32_t* rgba, int width, int height, int top, int bottom, int whole);
void jq_web_wait(int ms, int input);   // asynchronous: the program sleeps, the browser runs
void jq_web_end(int status);
}

namespace machine {
namespace {

// The longest the program may keep the browser waiting at a refresh (a virtual clock never
// sleeps; a real one that falls behind sleeps little).
constexpr auto kLongestRun = std::chrono::milliseconds(20);

WebFrontEnd* g_web = nullptr;

int MillisecondsUntil(HostClock::time_point until) {
    if (until == HostClock::time_point::max()) return -1;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - HostClock::now()).count();
    return int(std::clamp<int64_t>((us + 999) / 1000, 0, INT_MAX));
}

}  // namespace

std::unique_ptr<FrontEnd> HostFrontEnd(const MachineConfig& config) {
    return std::make_unique<WebFrontEnd>(config);
}

int WebFrontEnd::Run(ProgramMain program, int argc, char** argv) {
    g_web = this;
    ClockStart(config_.clock);   // machine time starts with the program
    jq_web_open(config_.window.title.c_str(), config_.scale);
    lastTurn_ = HostClock::now();
    MachineExit(ProgramEnded(program(argc, argv)));
}

void WebFrontEnd::ScreenChanged() {
    changed_ = true;
    if (HostClock::now() - lastTurn_ > kLongestRun) Wait(HostClock::now(), nullptr);
}

void WebFrontEnd::End(int status) {
    changed_ = true;
    Present();   // the closing text stays on the canvas
    jq_web_end(status);
    for (;;) jq_web_wait(-1, 0);
}

void WebFrontEnd::Wait(HostClock::time_point until, bool (*ready)()) {
    Present();
    if (ready && ready()) return;   // the page brought it as it took the screen
    jq_web_wait(MillisecondsUntil(until), ready ? 1 : 0);
    lastTurn_ = HostClock::now();
}

// Rows that changed since the last turn go to the canvas; a new shape of screen goes whole.
void WebFrontEnd::Present() {
    if (!changed_) return;
    changed_ = false;
    if (!UpdateHostScreen(&screen_) && !force_) return;
    const Frame& f = screen_.frame;
    size_t count = size_t(f.width) * f.height;
    if (screen_.pixels.size() < count) return;
    if (f.height != shownHeight_) force_ = true;
    shownHeight_ = f.height;
    int top = force_ ? 0 : screen_.dirtyTop, bottom = force_ ? f.height : screen_.dirtyBottom;
    rgba_.resize(count);
    for (size_t i = size_t(top) * f.width; i < size_t(bottom) * f.width; ++i) {
        uint32_t p = screen_.pixels[i];   // 0x00RRGGBB -> bytes R, G, B, 255
        rgba_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    jq_web_present(rgba_.data(), f.width, f.height, top, bottom, force_ ? 1 : 0);
    screen_.dirtyTop = screen_.dirtyBottom = 0;
    force_ = false;
}

// As in the window: a screen of fewer than 480 rows sits in the middle of the 640 x 480 box,
// and the pointer's place in it is scaled to the driver's 640 x 480.
void WebFrontEnd::Pointer(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    int rows = shownHeight_ > 0 ? std::min(shownHeight_, 480) : 480;
    int column = std::clamp(x, 0, width - 1) * 640 / width;
    int row = std::clamp(std::clamp(y, 0, height - 1) * 480 / height - (480 - rows) / 2, 0, rows - 1);
    MouseHostMove(column, row * 480 / rows);
}

void WebFrontEnd::Button(int button, bool down) { MouseHostButton(button, down); }

bool WebFrontEnd::Key(const char* name) {
    std::string key = WebKeyName(name);
    if (key.empty()) return false;
    KeyboardType(key);
    return true;
}

void WebFrontEnd::Wheel(int turns) {
    const std::string& key = turns > 0 ? config_.window.wheelUp : config_.window.wheelDown;
    if (key.empty()) return;
    for (int n = std::abs(turns); n > 0; --n) KeyboardType(key);
}

const std::vector<uint8_t>& WebFrontEnd::Shot() {
    Frame frame;
    CaptureFrame(&frame);
    std::vector<uint32_t> pixels;
    RenderFrame(frame, &pixels);
    shot_ = EncodePng(pixels.data(), frame.width, frame.height);
    return shot_;
}

void HostSleepUntil(HostClock::time_point until) {
    if (g_web)
        g_web->Wait(until, nullptr);
    else
        jq_web_wait(MillisecondsUntil(until), 0);
}

void HostWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable&, HostClock::time_point until,
                   bool (*ready)()) {
    while (!ready()) {
        if (until != HostClock::time_point::max() && HostClock::now() >= until) return;
        lock.unlock();
        if (g_web)
            g_web->Wait(until, ready);
        else
            jq_web_wait(MillisecondsUntil(until), 1);
        lock.lock();
    }
}

}  // namespace machine

// What the page calls; harmless before the program has started.
extern "C" {

EMSCRIPTEN_KEEPALIVE void jq_web_pointer(int x, int y, int width, int height) {
    if (machine::g_web) machine::g_web->Pointer(x, y, width, height);
}

EMSCRIPTEN_KEEPALIVE void jq_web_button(int button, int down) {
    if (machine::g_web) machine::g_web->Button(button, down != 0);
}

// 1 when the key is one of the PC's (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int jq_web_key(const char* key) { return machine::g_web && machine::g_web->Key(key) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void jq_web_wheel(int turns) {
    if (machine::g_web) machine::g_web->Wheel(turns);
}

// Takes the shot and answers its size; its bytes from jq_web_shot_data, valid until the next.
EMSCRIPTEN_KEEPALIVE int jq_web_shot() { return machine::g_web ? int(machine::g_web->Shot().size()) : 0; }

EMSCRIPTEN_KEEPALIVE const uint8_t* jq_web_shot_data() {
    return machine::g_web ? machine::g_web->LastShot().data() : nullptr;
}

}
