// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS mouse driver (int 33h), polled once per frame through DPMI 0300h.
#pragma once
#include <cstdint>

class CMouse {
public:
    int Init();     // 1 when a driver answered and is set up; 0 (message printed) when none
    void Reinit();  // the same set-up again after the video mode has changed
    void Poll();    // position and the press edges of this frame
    void Close();   // resets the driver

    int32_t x = 0;
    int32_t y = 0;
    int32_t leftClick = 0;    // 1 in the poll that first saw the left button down
    int32_t leftDown = 0;
    int32_t rightClick = 0;
    int32_t rightDown = 0;

private:
    void SetUp();   // position, ranges and ratio
};
