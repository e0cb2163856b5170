// SPDX-License-Identifier: GPL-2.0-or-later
// The flat address space: conventional memory at linear 0, mapped ranges of the video card.
#include "machine/memory.h"

#include "dpmi_host.h"

namespace machine {

uint8_t g_conventional[kConventionalBytes];

uint8_t* Conventional() { return g_conventional; }

}  // namespace machine

uint8_t* RealPtr(uint16_t segment, uint16_t offset) {
    uint32_t linear = uint32_t(segment) * 16 + offset;
    if (linear >= kConventionalBytes) return nullptr;   // the wrap above FFFF:000F
    return machine::g_conventional + linear;
}

uint8_t* LinearPtr(uint32_t linear, uint32_t length) {
    uint64_t end = uint64_t(linear) + length;
    if (end <= kConventionalBytes) return machine::g_conventional + linear;
    return machine::DpmiResolveMapping(linear, length);
}
