// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/vesa.h"

#include <cstdlib>
#include <cstring>

#include "format/byte_view.h"
#include "machine/dpmi.h"
#include "machine/memory.h"
#include "machine/runtime.h"

namespace {

// Everything below works on this one state. Being static it starts all zero, which means not
// ready. Its modeInfo holds the answer to the latest VesaGetModeInfo call, so code that reads
// ModeView must query its own mode first.
VesaState g_vesa;

// 129 paragraphs are 2064 bytes: 2 for the block's selector, then the transfer buffer, whose last
// used byte is at 2 + 1024 + 256 - 1 = 1281.
constexpr uint16_t kTransferParagraphs = 129;
constexpr uint32_t kControllerBytes = 512;
constexpr uint32_t kModeInfoBytes = 256;
// Lies beyond the 512-byte controller block, because the BIOS may keep its mode list inside that
// block and BuildModeList reads the list while mode queries write here.
constexpr uint32_t kModeInfoOffset = 1024;   // in the buffer; passed as (segment + 64):0002

// Little-endian fields of a block of BIOS data, read through ByteView: a field outside the
// block reads as `missing` (0 unless said), and so does every field of a block that is not there.
class BiosBlock {
public:
    BiosBlock(const uint8_t* data, size_t size) : view_(data, data ? size : 0) {}
    uint32_t U8(size_t offset) const {
        uint8_t v = 0;
        view_.U8(offset, &v);
        return v;
    }
    uint32_t U16(size_t offset, uint16_t missing = 0) const {
        uint16_t v = missing;
        view_.U16(offset, &v);
        return v;
    }
    uint32_t U32(size_t offset) const {
        uint32_t v = 0;
        view_.U32(offset, &v);
        return v;
    }

private:
    ByteView view_;
};

BiosBlock ControllerView() { return BiosBlock(g_vesa.controllerInfo, sizeof g_vesa.controllerInfo); }
BiosBlock ModeView() { return BiosBlock(g_vesa.modeInfo, sizeof g_vesa.modeInfo); }

// Controller information block fields.
constexpr size_t kVbeVersion = 0x04, kOemString = 0x06, kCapabilities = 0x0A, kVideoModes = 0x0E,
                 kTotalMemory = 0x12;

// Mode information block fields.
constexpr size_t kModeAttributes = 0x00, kWindowAAttributes = 0x02, kWindowGranularity = 0x04,
                 kWindowSize = 0x06, kWindowASegment = 0x08, kWindowBSegment = 0x0A,
                 kBytesPerLine = 0x10, kXResolution = 0x12, kYResolution = 0x14,
                 kBitsPerPixel = 0x19, kMemoryModel = 0x1B, kPhysBasePtr = 0x28;

uint16_t BufferSegment() {
    // The buffer starts 2 bytes into a paragraph-aligned block: 0x20002 gives segment 0x2000.
    return static_cast<uint16_t>((g_vesa.realModeBuffer - 2) >> 4);
}

// int 10h through DPMI 0300h; true when AX came back as 004Fh.
bool VbeCall(RealModeRegs* r) {
    DpmiRegs d;
    d.eax = 0x0300;
    d.ebx = 0x0010;
    d.ecx = 0;
    d.esEdi = r;
    Int31(&d);
    // With carry set DPMI did not make the call, so AX is no answer. In 004Fh, 4F says the
    // function is supported and 00 that it succeeded.
    return !d.carry && (r->eax & 0xFFFF) == 0x004F;
}

bool VbeSetMode(uint16_t request) {
    RealModeRegs r{};
    r.eax = 0x4F02;
    r.ebx = request;
    return VbeCall(&r);
}

// DPMI 0801h takes the linear address in BX:CX. Callers must check that access is linear first,
// since nothing here tests for a mapping.
void FreeMapping() {
    DpmiRegs d;
    d.eax = 0x0801;
    d.ebx = g_vesa.linearAddress >> 16;
    d.ecx = g_vesa.linearAddress & 0xFFFF;
    Int31(&d);
    g_vesa.linearAddress = 0;
}

// Maps `size` bytes at physical `address`; 0 on failure.
uint32_t MapPhysical(uint32_t address, uint32_t size) {
    DpmiRegs d;
    // DPMI 0800h takes the physical address in BX:CX and the size in SI:DI, and returns the linear
    // address in BX:CX. Address 0xE0000000 is passed as 0xE000 and 0.
    d.eax = 0x0800;
    d.ebx = address >> 16;
    d.ecx = address & 0xFFFF;
    d.esi = size >> 16;
    d.edi = size & 0xFFFF;
    Int31(&d);
    if (d.carry) return 0;
    return ((d.ebx & 0xFFFF) << 16) | (d.ecx & 0xFFFF);
}

// Does not release the mapping. Since access is what tells that one exists, FreeMapping must run
// before this.
void ClearModeState() {
    g_vesa.xResolution = 0;
    g_vesa.yResolution = 0;
    g_vesa.bitsPerPixel = 0;
    g_vesa.bytesPerLine = 0;
    g_vesa.screenBytes = 0;
    g_vesa.access = VESA_ACCESS_NONE;
}

// A NUL-terminated string of conventional memory, copied; nullptr when out of memory.
char* CopyRealString(uint32_t linear) {
    size_t length = 0;
    // Each byte's address is checked on its own, and an address LinearPtr refuses ends the string
    // just as a NUL does.
    while (const uint8_t* p = LinearPtr(linear + static_cast<uint32_t>(length), 1)) {
        if (*p == 0) break;
        ++length;
    }
    auto* s = static_cast<char*>(std::malloc(length + 1));
    if (!s) return nullptr;
    for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>(*LinearPtr(linear + static_cast<uint32_t>(i), 1));
    s[length] = 0;
    return s;
}

uint32_t FarToLinear(uint32_t far) {
    // Real-mode addressing, segment x 16 + offset: 0xC0000123 becomes 0xC0123.
    return (far >> 16) * 16 + (far & 0xFFFF);
}

// The BIOS's mode numbers that VesaGetModeInfo accepts, ending with 0xFFFF; false when out of
// memory.
bool BuildModeList(uint32_t linear) {
    size_t count = 0, capacity = 0;
    uint16_t* list = nullptr;
    for (uint32_t at = linear;; at += 2) {
        // A word that cannot be read counts as 0xFFFF, so the walk also ends at the edge of
        // reachable memory.
        const uint16_t mode = static_cast<uint16_t>(BiosBlock(LinearPtr(at, 2), 2).U16(0, 0xFFFF));
        if (mode != 0xFFFF && !VesaGetModeInfo(mode)) continue;
        // The terminator needs a slot as well, so this test precedes every store: 32 accepted
        // modes fill the first block and the end mark grows it to 64.
        if (count == capacity) {
            capacity += 32;
            auto* grown = static_cast<uint16_t*>(std::realloc(list, capacity * sizeof *list));
            // A failed realloc leaves the old block allocated, so it is freed here.
            if (!grown) {
                std::free(list);
                return false;
            }
            list = grown;
        }
        list[count++] = mode;
        if (mode == 0xFFFF) break;
    }
    // Published only once terminated, because InModeList scans until 0xFFFF.
    g_vesa.info.modeList = list;
    return true;
}

bool InModeList(uint16_t mode) {
    if (!g_vesa.info.modeList) return false;
    for (const uint16_t* m = g_vesa.info.modeList; *m != 0xFFFF; ++m)
        if (*m == mode) return true;
    return false;
}

// The mode information must describe a screen we can address: pixels of some size, a screen
// that fits in 32 bits and, without a frame buffer, a bank window that steps forward.
bool ModeUsable() {
    const BiosBlock m = ModeView();
    if (m.U8(kBitsPerPixel) == 0) return false;
    // Multiplied in 64 bits, as 65535 x 65535 would overflow. Passing this test is what lets
    // VesaSetMode compute screenBytes in int32_t.
    if (int64_t{m.U16(kBytesPerLine)} * m.U16(kYResolution) > 0x7FFFFFFF) return false;
    // With a frame buffer the window fields are not used, so they need not make sense.
    if (m.U32(kPhysBasePtr) != 0) return true;
    const uint32_t size = m.U16(kWindowSize), granularity = m.U16(kWindowGranularity);
    // VesaCopyScreen divides by the granularity and advances by size / granularity. Size 32 with
    // granularity 64 would give a step of 0 and put every part in the same bank.
    if (granularity == 0 || size == 0 || size / granularity == 0) return false;
    // The same window choice as in VesaSetMode, so the address checked is the one later written
    // to.
    const uint32_t segment = (m.U8(kWindowAAttributes) & 5) ? m.U16(kWindowASegment)
                                                             : m.U16(kWindowBSegment);
    return LinearPtr(segment * 16, size * 1024) != nullptr;
}

}  // namespace

const VesaState& VesaGetState() {
    return g_vesa;
}

// Besides the verdict, this leaves the mode's block in g_vesa.modeInfo, which ModeUsable and
// VesaSetMode then read. When the call fails, the earlier contents stay.
int VesaGetModeInfo(uint16_t mode) {
    if (!g_vesa.realModeBuffer) return 0;
    RealModeRegs r{};
    r.eax = 0x4F01;
    r.ecx = mode;
    r.es = static_cast<uint16_t>(BufferSegment() + 64);
    r.edi = 2;
    if (!VbeCall(&r)) return 0;
    const uint8_t* area = LinearPtr(g_vesa.realModeBuffer + kModeInfoOffset, kModeInfoBytes);
    if (!area) return 0;
    std::memcpy(g_vesa.modeInfo, area, kModeInfoBytes);
    const BiosBlock m = ModeView();
    const uint32_t attributes = m.U16(kModeAttributes);
    // All three bits of 0x13 must be set, so attributes of 0x11 fail. Memory models 4 (packed
    // pixel) and 6 (direct colour) pass the second test; 0 (text) does not.
    return (attributes & 0x13) == 0x13 && (m.U8(kMemoryModel) & 6) != 0;
}

int VesaDetect() {
    if (g_vesa.ready) return 1;
    g_vesa.info = VesaInfo{};
    g_vesa.realModeBuffer = 0;
    g_vesa.previousMode = 0;
    g_vesa.currentMode = 0;
    ClearModeState();
    // Set before anything is acquired: VesaClose returns at once when not ready, and the failure
    // paths below count on it to release what they hold.
    g_vesa.ready = 1;

    DpmiRegs d;
    // DPMI 0100h allocates conventional memory, which the real-mode BIOS can reach. It returns the
    // segment in AX and the selector in DX.
    d.eax = 0x0100;
    d.ebx = kTransferParagraphs;
    Int31(&d);
    uint8_t* block = d.carry ? nullptr : LinearPtr((d.eax & 0xFFFF) * 16, kTransferParagraphs * 16);
    if (!block) {
        ConPrintf(" \xFE Vesa init error: Can't allocate low memory!\n");
        VesaClose();
        return 0;
    }
    // The selector is stored low byte first in the block's first two bytes; VesaClose needs it to
    // free the block.
    block[0] = static_cast<uint8_t>(d.edx);
    block[1] = static_cast<uint8_t>(d.edx >> 8);
    g_vesa.realModeBuffer = (d.eax & 0xFFFF) * 16 + 2;
    uint8_t* buffer = block + 2;

    // The VBE2 signature asks for the VBE 2.0 form of the block. A BIOS that answers replaces it
    // with VESA, so the request itself cannot pass the comparison below.
    std::memcpy(g_vesa.controllerInfo, "VBE2", 4);
    std::memcpy(buffer, g_vesa.controllerInfo, kControllerBytes);
    RealModeRegs r{};
    r.eax = 0x4F00;
    r.es = BufferSegment();
    r.edi = 2;
    const bool found = VbeCall(&r);
    if (found) std::memcpy(g_vesa.controllerInfo, buffer, kControllerBytes);
    if (!found || std::memcmp(g_vesa.controllerInfo, "VESA", 4) != 0) {
        ConPrintf(" \xFE Can't find VESA driver. Please install VESA 1.2 or later.\n");
        VesaClose();
        return 0;
    }

    const BiosBlock c = ControllerView();
    const uint32_t version = c.U16(kVbeVersion);
    // The high byte is the major version: 0x0102 is 1.2.
    g_vesa.info.versionMajor = static_cast<int32_t>(version >> 8);
    g_vesa.info.versionMinor = static_cast<int32_t>(version & 0xFF);
    g_vesa.info.oemString = CopyRealString(FarToLinear(c.U32(kOemString)));
    if (version < 0x0102) {
        ConPrintf(" \xFE VESA driver too old. Please install VESA 1.2 or later.\n");
        VesaClose();
        return 0;
    }
    const uint32_t capabilities = c.U32(kCapabilities);
    g_vesa.info.dac8 = capabilities & 1;
    // Capability bit 1 set means not VGA compatible, hence the inversion.
    g_vesa.info.vgaCompatible = (capabilities & 2) ? 0 : 1;
    const uint32_t memoryBlocks = c.U16(kTotalMemory);
    if (!g_vesa.info.oemString || !BuildModeList(FarToLinear(c.U32(kVideoModes)))) {
        ConPrintf(" \xFE Critical error: No memory.\n");
        VesaClose();
        return 0;
    }
    // The BIOS counts memory in 64 KB blocks: 16 blocks are 1024 KB.
    g_vesa.info.memoryKB = static_cast<int32_t>(memoryBlocks * 64);

    r = RealModeRegs{};
    r.eax = 0x4F03;
    // Function 4F03h returns the current mode in BX. Previous and current start equal, which tells
    // VesaClose that there is no mode to restore.
    const uint16_t mode = VbeCall(&r) ? static_cast<uint16_t>(r.ebx) : 0;
    g_vesa.previousMode = mode;
    g_vesa.currentMode = mode;
    return 1;
}

int VesaSetMode(uint16_t mode, int clear, DisplayMode* out) {
    if (!g_vesa.ready) return 0;
    if (!InModeList(mode)) {
        if (g_vesa.currentMode == g_vesa.previousMode)
            ConPrintf(" \xFE Mode VESA 0x%04x not avaiable.\n", mode);
        return 0;
    }
    // Queried again because modeInfo still describes whichever mode was asked about last, at first
    // the last one BuildModeList tried.
    VesaGetModeInfo(mode);
    const BiosBlock m = ModeView();
    uint16_t request = mode;
    // Attribute bit 7 offers a linear frame buffer and request bit 14 asks for it; bit 15 keeps
    // the video memory's contents. Mode 0x111 with both becomes 0xC111.
    if (m.U16(kModeAttributes) & 0x80) request |= 0x4000;
    if (!clear) request |= 0x8000;
    // Checked before setting, so an unusable mode never reaches the BIOS, and the state of the
    // mode in force stays as it was.
    if (!ModeUsable() || !VbeSetMode(request)) {
        if (g_vesa.currentMode == g_vesa.previousMode)
            ConPrintf(" \xFE VESA error. Can't set supported video mode.\n");
        return 0;
    }

    g_vesa.currentMode = mode;
    g_vesa.xResolution = static_cast<int32_t>(m.U16(kXResolution));
    g_vesa.yResolution = static_cast<int32_t>(m.U16(kYResolution));
    g_vesa.bitsPerPixel = static_cast<int32_t>(m.U8(kBitsPerPixel));
    g_vesa.bytesPerLine = static_cast<int32_t>(m.U16(kBytesPerLine));
    g_vesa.screenBytes = g_vesa.bytesPerLine * g_vesa.yResolution;
    // Here access and linearAddress still belong to the previous mode. Its mapping must go before
    // the lines below overwrite them.
    if (g_vesa.access == VESA_ACCESS_LINEAR) FreeMapping();

    const uint32_t physical = m.U32(kPhysBasePtr);
    if (physical != 0) {
        g_vesa.access = VESA_ACCESS_LINEAR;
        g_vesa.linearAddress = MapPhysical(physical, static_cast<uint32_t>(g_vesa.screenBytes));
        if (g_vesa.linearAddress == 0) {
            // The display is already in the new mode, so it has to be switched back.
            // ClearModeState resets access to none, so VesaCopyScreen copies nothing and VesaClose
            // does not free a mapping that was never made.
            VbeSetMode(g_vesa.previousMode);
            ClearModeState();
            g_vesa.currentMode = g_vesa.previousMode;
            ConPrintf(" \xFE DPMI critical error! Can't get physical address mapping.\n");
            return 0;
        }
    } else {
        g_vesa.access = VESA_ACCESS_WINDOW;
        g_vesa.windowSizeKB = static_cast<int32_t>(m.U16(kWindowSize));
        g_vesa.windowGranularityKB = static_cast<int32_t>(m.U16(kWindowGranularity));
        if (m.U8(kWindowAAttributes) & 5) {
            g_vesa.window = 0;
            g_vesa.windowAddress = m.U16(kWindowASegment) * 16;
        } else {
            g_vesa.window = 1;
            g_vesa.windowAddress = m.U16(kWindowBSegment) * 16;
        }
    }

    // Reached only on success; every failure leaves *out untouched.
    out->mode = g_vesa.currentMode;
    out->xResolution = g_vesa.xResolution;
    out->yResolution = g_vesa.yResolution;
    out->bitsPerPixel = g_vesa.bitsPerPixel;
    // For 640 pixels of 16 bits: 1280 / 16 x 8 = 640.
    out->lineWidth = (g_vesa.bytesPerLine / g_vesa.bitsPerPixel) * 8;
    out->bufferBytes = g_vesa.screenBytes;
    return 1;
}

void VesaCopyScreen(const void* buffer) {
    if (!g_vesa.ready || !buffer) return;
    // Rounded down to a multiple of 4, so up to 3 bytes at the end are not copied; 640 x 480 at 16
    // bits is 614400 and loses none.
    const uint32_t bytes = static_cast<uint32_t>(g_vesa.screenBytes) & ~3u;
    if (g_vesa.access == VESA_ACCESS_LINEAR) {
        if (uint8_t* screen = LinearPtr(g_vesa.linearAddress, bytes)) std::memcpy(screen, buffer, bytes);
    } else if (g_vesa.access == VESA_ACCESS_WINDOW) {
        const uint32_t windowBytes = static_cast<uint32_t>(g_vesa.windowSizeKB) * 1024;
        // Bank positions count in units of granularity: a 64 KB window with 4 KB granularity moves
        // 16 units at a time. ModeUsable has made sure that the divisor and the step are not 0.
        const uint32_t step = static_cast<uint32_t>(g_vesa.windowSizeKB / g_vesa.windowGranularityKB);
        const auto* from = static_cast<const uint8_t*>(buffer);
        uint32_t position = 0;
        // With 64 KB windows, 614400 bytes take 10 passes: 9 full ones and a last one of 24576
        // bytes.
        for (uint32_t done = 0; done < bytes; done += windowBytes, position += step) {
            // Filled anew on each pass, because the call hands the BIOS's registers back in r.
            RealModeRegs r{};
            r.eax = 0x4F05;
            r.ebx = static_cast<uint32_t>(g_vesa.window);
            r.edx = position;
            VbeCall(&r);
            const uint32_t n = bytes - done < windowBytes ? bytes - done : windowBytes;
            if (uint8_t* window = LinearPtr(g_vesa.windowAddress, n)) std::memcpy(window, from + done, n);
        }
    }
}

// Also the clean-up for a VesaDetect that failed halfway, so each step first checks that there is
// something to undo, or does no harm when there is not.
void VesaClose() {
    if (!g_vesa.ready) return;
    // Must precede ClearModeState, which forgets that a mapping exists.
    if (g_vesa.access == VESA_ACCESS_LINEAR) FreeMapping();
    if (g_vesa.previousMode != g_vesa.currentMode) {
        VbeSetMode(g_vesa.previousMode);
        g_vesa.currentMode = g_vesa.previousMode;
    }
    ClearModeState();
    if (g_vesa.realModeBuffer) {
        DpmiRegs d;
        d.eax = 0x0101;
        // DPMI 0101h frees by selector, not by address, so it is read back from the block before
        // realModeBuffer is zeroed.
        d.edx = BiosBlock(LinearPtr(g_vesa.realModeBuffer - 2, 2), 2).U16(0);   // the selector kept there
        Int31(&d);
        g_vesa.realModeBuffer = 0;
    }
    std::free(g_vesa.info.oemString);
    std::free(g_vesa.info.modeList);
    g_vesa.info.oemString = nullptr;
    g_vesa.info.modeList = nullptr;
    // Lets a later VesaDetect start afresh and makes a second VesaClose return at once.
    g_vesa.ready = 0;
}
