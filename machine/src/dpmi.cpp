// SPDX-License-Identifier: GPL-2.0-or-later
// The DPMI host: DOS memory blocks, real-mode interrupts, physical mappings.
#include "machine/dpmi.h"

#include <map>
#include <vector>

#include "dpmi_host.h"
#include "mouse_driver.h"
#include "video_card.h"

namespace machine {
namespace {

// DOS memory handed out from here: the paragraphs between the program's image and A000h.
constexpr uint32_t kFirstParagraph = 0x1000, kEndParagraph = 0x9F00;

// A DOS block's size and the selector it is freed by; its segment is the key in g_blocks.
struct Block {
    uint32_t paragraphs;
    uint16_t selector;
};

struct Mapping {
    uint32_t linear, bytes;
};

std::map<uint32_t, Block> g_blocks;        // by segment
// Steps by 8 for each block, so the low three bits stay 7 (local table, privilege level 3):
// 0x0107, 0x010F, 0x0117. Freeing a block does not step it back.
uint16_t g_nextSelector = 0x0107;
std::vector<Mapping> g_mappings;
bool g_faultDosMemory = false, g_faultMapping = false;

// Sets carry and puts the code in AX, keeping the upper half of EAX. Int31 clears carry before it
// dispatches, so a service that does not come through here reports success.
void Fail(DpmiRegs* regs, uint16_t code) {
    regs->carry = 1;
    regs->eax = (regs->eax & 0xFFFF0000u) | code;
}

// The largest gap, in paragraphs, and the first gap that holds `want`.
uint32_t FindGap(uint32_t want, uint32_t* segment) {
    // `at` is the end of the previous block. The walk relies on the map's ascending order of
    // segments: each gap runs from `at` to the next block's segment.
    uint32_t largest = 0, at = kFirstParagraph;
    *segment = 0;
    auto consider = [&](uint32_t end) {
        uint32_t gap = end > at ? end - at : 0;
        if (gap >= want && *segment == 0) *segment = at;
        if (gap > largest) largest = gap;
    };
    for (auto& [seg, block] : g_blocks) {
        consider(seg);
        at = seg + block.paragraphs;
    }
    // The space behind the last block counts too; with no blocks it is the whole range, 0x9F00 -
    // 0x1000 = 0x8F00 paragraphs.
    consider(kEndParagraph);
    return largest;
}

void AllocateDosMemory(DpmiRegs* regs) {
    uint32_t want = regs->ebx & 0xFFFF;
    uint32_t segment = 0;
    // A request for zero paragraphs is refused below, but the search still runs because the
    // failure reports the largest gap in BX.
    uint32_t largest = FindGap(want == 0 ? 1 : want, &segment);
    if (g_faultDosMemory || want == 0 || segment == 0) {
        Fail(regs, 0x0008);   // insufficient memory
        regs->ebx = (regs->ebx & 0xFFFF0000u) | (g_faultDosMemory ? 0 : largest);
        return;
    }
    uint16_t selector = g_nextSelector;
    g_nextSelector = uint16_t(g_nextSelector + 8);
    g_blocks[segment] = Block{want, selector};
    // AX is the real-mode segment, DX the selector that FreeDosMemory expects back.
    regs->eax = (regs->eax & 0xFFFF0000u) | segment;
    regs->edx = (regs->edx & 0xFFFF0000u) | selector;
}

void FreeDosMemory(DpmiRegs* regs) {
    uint16_t selector = uint16_t(regs->edx);
    for (auto it = g_blocks.begin(); it != g_blocks.end(); ++it) {
        if (it->second.selector == selector) {
            g_blocks.erase(it);
            return;
        }
    }
    Fail(regs, 0x8022);   // invalid selector
}

void SimulateInterrupt(DpmiRegs* regs) {
    auto* rm = static_cast<RealModeRegs*>(regs->esEdi);
    if (rm == nullptr) return Fail(regs, 0x8021);
    switch (regs->ebx & 0xFF) {
        case 0x10: VideoInt10(rm); break;
        case 0x33: MouseInt33(rm); break;
        default: Fail(regs, 0x8001); break;   // no handler behind this vector
    }
}

void MapPhysical(DpmiRegs* regs) {
    // Address and size each arrive as two 16-bit halves, high half first: BX = 0xE000 and CX =
    // 0x1000 make 0xE0001000.
    uint32_t physical = ((regs->ebx & 0xFFFF) << 16) | (regs->ecx & 0xFFFF);
    uint32_t bytes = ((regs->esi & 0xFFFF) << 16) | (regs->edi & 0xFFFF);
    // Summed in 64 bits, so a range reaching past 4 GiB cannot wrap round and pass the check.
    uint64_t end = uint64_t(physical) + bytes;
    bool onCard = VideoHasLfb() && physical >= kLfbPhysical &&
                  end <= uint64_t(kLfbPhysical) + kVideoMemoryBytes;
    if (g_faultMapping || bytes == 0 || !onCard) return Fail(regs, 0x8021);
    // The frame buffer is mapped where it is decoded: linear = physical.
    g_mappings.push_back(Mapping{physical, bytes});
    regs->ebx = (regs->ebx & 0xFFFF0000u) | (physical >> 16);
    regs->ecx = (regs->ecx & 0xFFFF0000u) | (physical & 0xFFFF);
}

// Only the exact start address from MapPhysical matches. A range mapped twice has two entries, and
// each call removes one.
void FreePhysical(DpmiRegs* regs) {
    uint32_t linear = ((regs->ebx & 0xFFFF) << 16) | (regs->ecx & 0xFFFF);
    for (auto it = g_mappings.begin(); it != g_mappings.end(); ++it) {
        if (it->linear == linear) {
            g_mappings.erase(it);
            return;
        }
    }
    Fail(regs, 0x8025);   // invalid linear address
}

}  // namespace

void DpmiReset(const MachineConfig& config) {
    g_blocks.clear();
    g_mappings.clear();
    g_nextSelector = 0x0107;
    g_faultDosMemory = config.faultDosMemory;
    g_faultMapping = config.faultMapping;
}

// The whole range must lie within one mapping. The offset is taken from kLfbPhysical, not from the
// mapping's start: a mapping that begins 0x1000 bytes into the frame buffer must yield video
// memory from 0x1000 on.
uint8_t* DpmiResolveMapping(uint32_t linear, uint32_t length) {
    for (const Mapping& m : g_mappings) {
        if (linear >= m.linear && uint64_t(linear) + length <= uint64_t(m.linear) + m.bytes)
            return VideoMemory() + (linear - kLfbPhysical);
    }
    return nullptr;
}

int DpmiBlocksInUse() { return int(g_blocks.size()); }

}  // namespace machine

void Int31(DpmiRegs* regs) {
    regs->carry = 0;
    switch (regs->eax & 0xFFFF) {
        case 0x0100: machine::AllocateDosMemory(regs); break;
        case 0x0101: machine::FreeDosMemory(regs); break;
        case 0x0300: machine::SimulateInterrupt(regs); break;
        case 0x0800: machine::MapPhysical(regs); break;
        case 0x0801: machine::FreePhysical(regs); break;
        default: machine::Fail(regs, 0x8001); break;   // unsupported function
    }
}
