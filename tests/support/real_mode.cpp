// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/real_mode.h"

#include <cstring>

namespace testsupport {

// Issues a real-mode interrupt through DPMI function 0300h: the arguments go into a zeroed
// register image, Int31 gets its address, and the image is returned as the call leaves it.
RealModeRegs CallReal(uint8_t interrupt, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx, uint16_t es,
                      uint32_t edi, uint32_t* carry) {
    RealModeRegs r;
    std::memset(&r, 0, sizeof r);
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.edx = edx;
    r.es = es;
    r.edi = edi;
    DpmiRegs d;
    d.eax = 0x0300;
    d.ebx = interrupt;
    d.esEdi = &r;
    Int31(&d);
    if (carry != nullptr) *carry = d.carry;
    return r;
}

}  // namespace testsupport
