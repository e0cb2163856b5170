// SPDX-License-Identifier: GPL-2.0-or-later
// Real-mode calls as the program makes them: DPMI 0300h with a cleared register image.
#pragma once
#include <cstdint>

#include "machine/dpmi.h"

namespace testsupport {

// Interrupt `interrupt` with the registers given; the image as the host left it. *carry (when
// given) receives the DPMI call's carry flag.
RealModeRegs CallReal(uint8_t interrupt, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0,
                      uint16_t es = 0, uint32_t edi = 0, uint32_t* carry = nullptr);

// Little-endian words of the machine's memory.
inline uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Rd32(const uint8_t* p) { return Rd16(p) | static_cast<uint32_t>(Rd16(p + 2)) << 16; }

}  // namespace testsupport
