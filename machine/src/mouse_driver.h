// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the mouse: the int 33h driver and the host pointer that feeds it.
#pragma once
#include <cstdint>

#include "machine/dpmi.h"

namespace machine {

constexpr int kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4;

void MouseReset(bool present);
void MouseInt33(RealModeRegs* regs);
// Any thread: the host pointer at screen pixel (x, y), a button going down or up.
void MouseHostMove(int x, int y);
void MouseHostButton(int button, bool down);

}  // namespace machine
