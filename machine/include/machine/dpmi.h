// SPDX-License-Identifier: GPL-2.0-or-later
// The DPMI 0.9 host: int 31h services of the DOS extender.
#pragma once
#include <cstddef>
#include <cstdint>

// The real-mode register image of DPMI function 0300h: 50 bytes, packed as the host defines it.
#pragma pack(push, 1)
struct RealModeRegs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50);
static_assert(offsetof(RealModeRegs, ebx) == 0x10 && offsetof(RealModeRegs, eax) == 0x1C);
static_assert(offsetof(RealModeRegs, flags) == 0x20 && offsetof(RealModeRegs, es) == 0x22);
static_assert(offsetof(RealModeRegs, ss) == 0x30);

// Registers of a protected-mode int 31h call. esEdi is the flat pointer ES:EDI.
struct DpmiRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    void* esEdi = nullptr;
    uint32_t carry = 0;   // set by the host on failure
};

// int 31h. Functions: 0100h allocate DOS memory (BX paragraphs -> AX segment, DX selector),
// 0101h free DOS memory (DX selector), 0300h simulate real-mode interrupt (BL interrupt,
// BH 0, CX 0, ES:EDI the RealModeRegs), 0800h map physical address (BX:CX address, SI:DI size
// -> BX:CX linear address), 0801h free physical mapping (BX:CX linear address).
void Int31(DpmiRegs* regs);
