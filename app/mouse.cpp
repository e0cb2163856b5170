// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mouse.h"

#include <cstring>

#include "machine/dpmi.h"
#include "machine/runtime.h"

namespace {

// One driver function through the host's real-mode interrupt service. The register image is
// cleared for every call so that the host supplies the real-mode stack.
void DriverCall(RealModeRegs* regs, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    std::memset(regs, 0, sizeof(*regs));
    regs->eax = ax;
    regs->ecx = cx;
    regs->edx = dx;
    DpmiRegs dpmi;
    dpmi.eax = 0x0300;
    dpmi.ebx = 0x33;   // BL interrupt, BH 0
    dpmi.ecx = 0;      // no words for the real-mode stack
    dpmi.esEdi = regs;
    Int31(&dpmi);
}

// The edge of one button: a click only in the poll that first sees it down.
void Edge(int bit, int32_t* click, int32_t* down) {
    if (!*down) {
        *click = bit ? 1 : 0;
        if (bit) *down = 1;
    } else {
        *click = 0;
        if (!bit) *down = 0;
    }
}

}  // namespace

void CMouse::SetUp() {
    RealModeRegs regs;
    DriverCall(&regs, 4, 250, 250);   // pointer position
    DriverCall(&regs, 7, 0, 618);     // horizontal range
    DriverCall(&regs, 8, 0, 463);     // vertical range
    DriverCall(&regs, 0x0F, 8, 8);    // mickeys per 8 pixels
}

int CMouse::Init() {
    RealModeRegs regs;
    DriverCall(&regs, 0);
    if ((regs.eax & 0xFFFF) == 0) {
        ConPrintf(" * Mouse not found... fatal error!\n");
        return 0;
    }
    SetUp();
    // The driver's pointer starts at (250, 250) while the fields start at (150, 150); the first
    // poll replaces the fields.
    x = 150;
    y = 150;
    leftClick = leftDown = rightClick = rightDown = 0;
    return 1;
}

void CMouse::Reinit() {
    RealModeRegs regs;
    DriverCall(&regs, 0);
    SetUp();
    x = 150;
    y = 150;
    leftClick = 0;
    rightClick = 0;
}

void CMouse::Poll() {
    RealModeRegs regs;
    DriverCall(&regs, 3);
    x = static_cast<uint16_t>(regs.ecx);
    y = static_cast<uint16_t>(regs.edx);
    Edge(regs.ebx & 1, &leftClick, &leftDown);
    Edge(regs.ebx & 2, &rightClick, &rightDown);
}

void CMouse::Close() {
    RealModeRegs regs;
    DriverCall(&regs, 0);
}
