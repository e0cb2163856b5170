// SPDX-License-Identifier: GPL-2.0-or-later
// A private X server (Xvfb) and one connection to it that watches and drives its windows.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/host_process.h"

struct xcb_connection_t;

class XDisplay {
public:
    // Starts Xvfb on a free display: one 1920 x 1080 x 24 screen with a black root window.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool Ok() const { return connection_ != nullptr; }
    const std::string& Name() const { return name_; }   // ":N", for DISPLAY
    HostProcess& Server() { return *server_; }

    // The top-level window whose _NET_WM_PID is `pid`, once it is mapped; 0 after `seconds`.
    uint32_t WindowOf(pid_t pid, double seconds);
    // Another client's window that is mapped, or 0 after `seconds`.
    uint32_t AnyWindow(double seconds);
    // 0x00RRGGBB of the screen at (x, y).
    uint32_t ScreenPixel(int x, int y);
    // Counts the window's drawing requests from now on.
    bool WatchFrames(uint32_t window);
    // Drawing requests on the watched window since the last call.
    int64_t TakeFrames();
    // Warps the pointer to (x, y) of the window: a motion event for its client.
    void MovePointer(uint32_t window, int x, int y);

private:
    bool Mapped(uint32_t window);
    uint32_t FindWindow(pid_t pid, bool anyClient, double seconds);

    std::unique_ptr<HostProcess> server_;
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint8_t damageEvent_ = 0;
    int64_t frames_ = 0;
};
