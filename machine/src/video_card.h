// SPDX-License-Identifier: GPL-2.0-or-later
// The video card behind the VBE BIOS: video memory, the mode in force, the bank windows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/dpmi.h"
#include "machine/machine.h"

namespace machine {

constexpr uint32_t kVideoMemoryBytes = 2u << 20;     // 32 blocks of 64 KB
constexpr uint32_t kLfbPhysical = 0xE0000000u;       // where the card decodes its frame buffer
constexpr uint32_t kWindowLinear = 0xA0000;          // both bank windows sit at A000h
constexpr uint32_t kWindowBytes = 64 * 1024;

void VideoReset(const MachineConfig& config);        // mode 3, memory cleared
void VideoInt10(RealModeRegs* regs);                 // int 10h
uint8_t* VideoMemory();
bool VideoHasLfb();                                  // this BIOS offers a linear frame buffer
uint16_t VideoMode();                                // the plain mode number in force
bool VideoGraphics();                                // a graphics mode is in force
int VideoWidth();
int VideoHeight();
int VideoBitsPerPixel();
int VideoBytesPerLine();
void VideoFlushWindow();                             // the window's bytes into video memory
// For a host that keeps a copy of the screen: a count of the changes of video memory the card
// has made (through the bank windows, mode sets), and the bytes [*first, *end) that changes
// after `since` may have touched (none: *first == *end). False when the card cannot tell: it
// offers a linear frame buffer, which the program writes without the card's knowing.
uint64_t VideoChanges();
bool VideoChangedSince(uint64_t since, uint32_t* first, uint32_t* end);

}  // namespace machine
