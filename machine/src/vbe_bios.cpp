// SPDX-License-Identifier: GPL-2.0-or-later
// The video BIOS (int 10h with the VBE functions 4F00h-4F05h) and the card it drives.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "dpmi_host.h"
#include "machine/memory.h"
#include "machine/text_screen.h"
#include "video_card.h"

namespace machine {
namespace {

// Where the BIOS keeps its strings and its mode list: the video ROM at C000h.
constexpr uint16_t kRomSegment = 0xC000;
// Each string must fit, with its final zero, before the next offset: 64 bytes for the OEM name, 32
// for the vendor.
constexpr uint16_t kOemOffset = 0x0100, kVendorOffset = 0x0140, kProductOffset = 0x0160,
                   kRevisionOffset = 0x0180, kModeListOffset = 0x0200;

// The masks are pairs of size and position, copied as they stand into the mode information block.
// In mode 0x111 red is 5 bits at bit 11, green 6 at bit 5 and blue 5 at bit 0.
struct ModeDef {
    uint16_t number;
    uint16_t width, height;
    uint8_t bitsPerPixel;
    uint16_t bytesPerLine;
    uint8_t memoryModel;                       // 4 packed pixel, 6 direct colour
    uint8_t masks[8];                          // red, green, blue, reserved: size, position
};

const ModeDef kModes[] = {
    {0x100, 640, 400, 8, 640, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
    {0x101, 640, 480, 8, 640, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
    {0x110, 640, 480, 15, 1280, 6, {5, 10, 5, 5, 5, 0, 1, 15}},
    {0x111, 640, 480, 16, 1280, 6, {5, 11, 6, 5, 5, 0, 0, 0}},
};

// In a windowed mode the program writes to a 64 KB copy in conventional memory, and `memory` lags
// behind until CopyWindow(true) runs. With the linear frame buffer no copying takes place.
struct Card {
    MachineConfig config;
    std::vector<uint8_t> memory = std::vector<uint8_t>(kVideoMemoryBytes);
    const ModeDef* mode = nullptr;             // nullptr: text mode 3
    bool lfb = false;                          // the mode was set with bit 14
    uint16_t windowPosition[2] = {0, 0};
    // Every change of video memory the card makes is counted; each 64 KB block keeps the count
    // of the last change to it.
    uint64_t changes = 0;
    uint64_t blockChanged[kVideoMemoryBytes / kWindowBytes] = {};
};

Card g_card;

uint16_t Version() {
    switch (g_card.config.vbe) {
        case VbeKind::Vbe20: return 0x0200;
        case VbeKind::Vbe11: return 0x0101;
        default: return 0x0102;
    }
}

// WriteRom and FindMode both ask here, so a mode left out of the ROM's list is also unknown to the
// mode calls.
bool Listed(uint16_t number) { return !(number == 0x111 && g_card.config.faultModeMissing); }

const ModeDef* FindMode(uint16_t number) {
    for (const ModeDef& m : kModes)
        if (m.number == number && Listed(number)) return &m;
    return nullptr;
}

uint8_t WindowAttributes(int window) {
    bool onlyB = g_card.config.vbe == VbeKind::Vbe12WindowB;
    // Exactly one window exists: window 0 as a rule, window 1 when the config is Vbe12WindowB. The
    // other reports 0.
    return (window == 1) == onlyB ? 0x07 : 0x00;   // exists, readable, writable
}

uint16_t WindowSegment(int window) { return WindowAttributes(window) ? 0xA000 : 0; }

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}

// A far pointer is stored offset first, low byte first: C000:0100 becomes 00 01 00 C0.
void PutFar(uint8_t* p, uint16_t segment, uint16_t offset) {
    Put16(p, offset);
    Put16(p + 2, segment);
}

void PutString(uint16_t offset, const char* text) {
    std::memcpy(RealPtr(kRomSegment, offset), text, std::strlen(text) + 1);
}

// Needs g_card.config in place, because the mode list depends on it. FFFF ends the list.
void WriteRom() {
    PutString(kOemOffset, "JQ Machine VGA BIOS");
    PutString(kVendorOffset, "JQ Machine");
    PutString(kProductOffset, "Virtual VBE card");
    PutString(kRevisionOffset, "1.0");
    uint8_t* list = RealPtr(kRomSegment, kModeListOffset);
    for (const ModeDef& m : kModes) {
        if (!Listed(m.number)) continue;
        Put16(list, m.number);
        list += 2;
    }
    Put16(list, 0xFFFF);
}

bool WindowActive() { return g_card.mode != nullptr && !g_card.lfb; }

int ActiveWindow() { return WindowAttributes(0) ? 0 : 1; }

// Stamping all blocks with a new count makes them newer than a count a host took earlier.
void AllChanged() {
    ++g_card.changes;
    std::fill(std::begin(g_card.blockChanged), std::end(g_card.blockChanged), g_card.changes);
}

// The window's bytes land in video memory at position x granularity; a block they leave as it
// was is not changed.
void CopyWindow(bool toMemory) {
    uint32_t base = uint32_t(g_card.windowPosition[ActiveWindow()]) * kWindowBytes;
    if (base >= kVideoMemoryBytes) return;
    uint32_t bytes = std::min(kWindowBytes, kVideoMemoryBytes - base);
    uint8_t* window = Conventional() + kWindowLinear;
    uint8_t* block = g_card.memory.data() + base;
    if (!toMemory) {
        std::memcpy(window, block, bytes);
    } else if (std::memcmp(block, window, bytes) != 0) {
        std::memcpy(block, window, bytes);
        // The count rises before it is stored, so a host holding the previous count sees this
        // block as changed.
        g_card.blockChanged[base / kWindowBytes] = ++g_card.changes;
    }
}

// The program's block at ES:DI when all `bytes` of it lie in the first megabyte, else nullptr.
uint8_t* RealBlock(uint16_t segment, uint16_t offset, uint32_t bytes) {
    if (uint32_t(segment) * 16 + offset + bytes > kConventionalBytes) return nullptr;
    return RealPtr(segment, offset);
}

void ControllerInfo(RealModeRegs* r) {
    uint8_t* p = RealBlock(r->es, uint16_t(r->edi), 256);
    // The program asks for the longer 2.0 block by placing "VBE2" in its buffer, so this must be
    // read before the memset wipes it. Only then do 512 bytes have to fit instead of 256.
    bool vbe2 = p != nullptr && Version() >= 0x0200 && std::memcmp(p, "VBE2", 4) == 0;
    if (vbe2 && RealBlock(r->es, uint16_t(r->edi), 512) == nullptr) p = nullptr;
    if (p == nullptr) {
        r->eax = 0x014F;
        return;
    }
    std::memset(p, 0, vbe2 ? 512 : 256);
    std::memcpy(p, "VESA", 4);
    Put16(p + 0x04, Version());
    PutFar(p + 0x06, kRomSegment, kOemOffset);
    Put32(p + 0x0A, 0);                        // 6-bit DAC, VGA compatible
    PutFar(p + 0x0E, kRomSegment, kModeListOffset);
    // Memory is given in units of 64 KB: 2 MB gives 32.
    Put16(p + 0x12, uint16_t(kVideoMemoryBytes >> 16));
    if (vbe2) {
        Put16(p + 0x14, 0x0100);
        PutFar(p + 0x16, kRomSegment, kVendorOffset);
        PutFar(p + 0x1A, kRomSegment, kProductOffset);
        PutFar(p + 0x1E, kRomSegment, kRevisionOffset);
    }
    r->eax = 0x004F;
}

void ModeInfo(RealModeRegs* r) {
    const ModeDef* m = FindMode(uint16_t(r->ecx));
    uint8_t* p = RealBlock(r->es, uint16_t(r->edi), 256);
    if (m == nullptr || p == nullptr) {
        r->eax = 0x014F;
        return;
    }
    bool lfb = g_card.config.vbe == VbeKind::Vbe20;
    uint16_t attributes = 0x1B | (lfb ? 0x80 : 0);     // supported, extended, colour, graphics
    // Clears the graphics bit, turning 0x1B into 0x0B, while the mode stays listed. SetMode
    // refuses the mode under the same setting.
    if (m->number == 0x111 && g_card.config.faultModeRefused) attributes &= ~0x10;
    std::memset(p, 0, 256);
    Put16(p + 0x00, attributes);
    p[0x02] = WindowAttributes(0);
    p[0x03] = WindowAttributes(1);
    Put16(p + 0x04, lfb || !g_card.config.faultNoGranularity ? 64 : 0);  // granularity, KB
    Put16(p + 0x06, 64);                       // window size, KB
    Put16(p + 0x08, WindowSegment(0));
    Put16(p + 0x0A, WindowSegment(1));
    Put16(p + 0x10, m->bytesPerLine);
    Put16(p + 0x12, m->width);
    Put16(p + 0x14, m->height);
    p[0x16] = 8;
    p[0x17] = 16;
    p[0x18] = 1;                               // planes
    p[0x19] = m->bitsPerPixel;
    p[0x1A] = 1;                               // banks
    p[0x1B] = m->memoryModel;
    // The number of whole screens that fit, less the one shown: mode 0x101 takes 307200 bytes, so
    // 6 fit in 2 MB and this is 5.
    p[0x1D] = uint8_t(kVideoMemoryBytes / (uint32_t(m->bytesPerLine) * m->height) - 1);
    p[0x1E] = 1;
    std::memcpy(p + 0x1F, m->masks, 8);
    // Without a linear frame buffer the address stays 0 from the memset.
    if (lfb) Put32(p + 0x28, kLfbPhysical);
    r->eax = 0x004F;
}

void SetTextMode(bool keep) {
    // Must come before the mode is cleared: WindowActive reads it, and the window's last bytes
    // would otherwise not reach video memory.
    if (WindowActive()) CopyWindow(true);
    g_card.mode = nullptr;
    g_card.lfb = false;
    if (!keep) TextClear(0x07);
}

void SetMode(RealModeRegs* r) {
    uint16_t request = uint16_t(r->ebx);
    // The low nine bits are the mode and the high bits are flags: 0x4111 is mode 0x111 with the
    // linear frame buffer, 0x8101 is mode 0x101 with memory kept.
    uint16_t number = request & 0x01FF;
    bool lfb = request & 0x4000, keep = request & 0x8000;
    if (number == 3) {
        SetTextMode(keep);
        r->eax = 0x004F;
        return;
    }
    const ModeDef* m = FindMode(number);
    // The refusals are all decided before the card's state is touched, so a failed call leaves the
    // current mode running.
    bool refused = m == nullptr || (lfb && g_card.config.vbe != VbeKind::Vbe20) ||
                   (number == 0x111 && (g_card.config.faultSetMode || g_card.config.faultModeRefused));
    if (refused) {
        r->eax = 0x014F;
        return;
    }
    // Saves the old window while the old mode and position still say where its bytes belong. This
    // matters when the program asks for memory to be kept.
    if (WindowActive()) CopyWindow(true);
    g_card.mode = m;
    g_card.lfb = lfb;
    g_card.windowPosition[0] = g_card.windowPosition[1] = 0;
    if (!keep) std::fill(g_card.memory.begin(), g_card.memory.end(), 0);
    AllChanged();   // the same bytes, seen another way
    // Loads block 0 into the window; otherwise the next flush would write the old mode's bytes
    // over it.
    if (!lfb) CopyWindow(false);
    r->eax = 0x004F;
}

// BL names the window and BH the action, 0 to set and 1 to get; the position travels in DX, in
// units of 64 KB.
void WindowControl(RealModeRegs* r) {
    int window = r->ebx & 0xFF;
    bool get = (r->ebx >> 8) & 0xFF;
    if (window > 1 || WindowAttributes(window) == 0 || ((r->ebx >> 8) & 0xFF) > 1) {
        r->eax = 0x014F;
        return;
    }
    if (!WindowActive()) {
        r->eax = 0x034F;                       // not in a windowed graphics mode
        return;
    }
    if (get) {
        r->edx = g_card.windowPosition[window];
        r->eax = 0x004F;
        return;
    }
    uint16_t position = uint16_t(r->edx);
    // Positions 0 to 31 are valid; 32 would start right at the end of the 2 MB.
    if (uint32_t(position) * kWindowBytes >= kVideoMemoryBytes) {
        r->eax = 0x014F;
        return;
    }
    // The order is the bank switch itself: store the old block, move the window, then load the new
    // block. Moving first would store the old bytes in the new block.
    CopyWindow(true);
    g_card.windowPosition[window] = position;
    CopyWindow(false);
    r->eax = 0x004F;
}

void Vbe(RealModeRegs* r) {
    switch (r->eax & 0xFFFF) {
        case 0x4F00: ControllerInfo(r); break;
        case 0x4F01: ModeInfo(r); break;
        case 0x4F02: SetMode(r); break;
        case 0x4F03:
            // Bit 14 is put back into the number, so a program can hand the answer to SetMode and
            // get the same kind of mode.
            r->ebx = g_card.mode ? (g_card.mode->number | (g_card.lfb ? 0x4000 : 0)) : 3;
            r->eax = 0x004F;
            break;
        case 0x4F05: WindowControl(r); break;
        default: r->eax = 0x014F; break;
    }
}

}  // namespace

// The config goes in first because WriteRom reads it. Window and video memory are both cleared, so
// they agree from the start.
void VideoReset(const MachineConfig& config) {
    g_card.config = config;
    g_card.mode = nullptr;
    g_card.lfb = false;
    g_card.windowPosition[0] = g_card.windowPosition[1] = 0;
    std::fill(g_card.memory.begin(), g_card.memory.end(), 0);
    AllChanged();
    std::memset(Conventional() + kWindowLinear, 0, kWindowBytes);
    WriteRom();
    TextClear(0x07);
}

void VideoInt10(RealModeRegs* r) {
    uint8_t ah = uint8_t(r->eax >> 8);
    if (ah == 0x4F) {
        // Without VBE the call falls through to a plain VGA BIOS, which leaves AX alone.
        if (g_card.config.vbe != VbeKind::None) Vbe(r);
        return;
    }
    switch (ah) {
        case 0x00:
            // Only mode 3 is acted on, and bit 7 of AL keeps the text: 0x83 sets the mode without
            // clearing.
            if ((r->eax & 0x7F) == 3) SetTextMode(r->eax & 0x80);
            break;
        case 0x02: TextSetCursor(r->edx & 0xFF, (r->edx >> 8) & 0xFF); break;
        case 0x03: {
            int column = 0, row = 0;
            TextGetCursor(&column, &row);
            // The row goes in DH and the column in DL: row 5, column 10 gives 0x050A.
            r->edx = uint32_t(row << 8 | column);
            r->ecx = 0x0607;
            break;
        }
        case 0x0F: r->eax = (r->eax & 0xFFFF0000u) | (80 << 8) | (g_card.mode ? 0x62 : 0x03); break;
        default: break;
    }
}

// The buffer is refilled in place and never resized, so this pointer stays good across resets and
// mode sets.
uint8_t* VideoMemory() { return g_card.memory.data(); }
bool VideoHasLfb() { return g_card.config.vbe == VbeKind::Vbe20; }
uint16_t VideoMode() { return g_card.mode ? g_card.mode->number : 3; }
bool VideoGraphics() { return g_card.mode != nullptr; }
int VideoWidth() { return g_card.mode ? g_card.mode->width : 640; }
int VideoHeight() { return g_card.mode ? g_card.mode->height : 400; }
int VideoBitsPerPixel() { return g_card.mode ? g_card.mode->bitsPerPixel : 0; }
int VideoBytesPerLine() { return g_card.mode ? g_card.mode->bytesPerLine : 160; }

// To be called before reading video memory or asking for changes, since bytes still in the window
// are neither stored nor counted.
void VideoFlushWindow() {
    if (WindowActive()) CopyWindow(true);
}

uint64_t VideoChanges() { return g_card.changes; }

// Gives one range from the first changed block to the last, including unchanged ones between:
// changes in blocks 2 and 5 give 0x20000 to 0x60000.
bool VideoChangedSince(uint64_t since, uint32_t* first, uint32_t* end) {
    *first = *end = 0;
    if (VideoHasLfb()) return false;
    bool any = false;
    for (uint32_t block = 0; block < kVideoMemoryBytes / kWindowBytes; ++block) {
        if (g_card.blockChanged[block] <= since) continue;
        if (!any) *first = block * kWindowBytes;
        any = true;
        *end = (block + 1) * kWindowBytes;
    }
    return true;
}

}  // namespace machine
