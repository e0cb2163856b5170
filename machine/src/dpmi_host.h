// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the DPMI host: the DOS memory allocator and the physical mappings.
#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace machine {

uint8_t* Conventional();                          // the 1 MiB block
void DpmiReset(const MachineConfig& config);      // frees every block and mapping
uint8_t* DpmiResolveMapping(uint32_t linear, uint32_t length);   // nullptr when unmapped
int DpmiBlocksInUse();                            // tests: DOS blocks allocated

}  // namespace machine
