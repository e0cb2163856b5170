// SPDX-License-Identifier: GPL-2.0-or-later
// The VESA layer: VBE BIOS calls through DPMI, mode 0x111, the copy of a whole screen to video
// memory by linear frame buffer or bank window. One display per program: module-level state.
#pragma once
#include <cstdint>

// The mode in force, as VesaSetMode reports it.
struct DisplayMode {
    int32_t mode;
    int32_t xResolution;
    int32_t yResolution;
    int32_t bitsPerPixel;
    int32_t lineWidth;     // pixels per scan line: bytes per line / bits per pixel x 8
    int32_t bufferBytes;   // bytes per line x yResolution
};

// What VesaDetect learned of the BIOS.
struct VesaInfo {
    int32_t versionMajor;
    int32_t versionMinor;
    char* oemString;       // owned
    int32_t dac8;
    int32_t vgaCompatible;
    uint16_t* modeList;    // owned; accepted modes, ending with 0xFFFF
    int32_t memoryKB;
};

constexpr int32_t VESA_ACCESS_NONE = 0, VESA_ACCESS_WINDOW = 1, VESA_ACCESS_LINEAR = 3;

struct VesaState {
    int32_t ready;
    uint32_t realModeBuffer;   // linear address of segment:0002 of the transfer block, or 0
    uint16_t previousMode;
    uint16_t currentMode;      // without the request bits 14 and 15
    int32_t xResolution;
    int32_t yResolution;
    int32_t bitsPerPixel;
    int32_t bytesPerLine;
    int32_t screenBytes;
    int32_t access;
    uint32_t linearAddress;
    int32_t window;            // 0 window A, 1 window B
    uint32_t windowAddress;
    int32_t windowSizeKB;
    int32_t windowGranularityKB;
    VesaInfo info;
    uint8_t controllerInfo[512];
    uint8_t modeInfo[256];
};

int VesaDetect();                                           // 1 when ready
int VesaSetMode(uint16_t mode, int clear, DisplayMode* out);  // 1 when set and reachable
void VesaCopyScreen(const void* buffer);                    // screenBytes bytes to video memory
void VesaClose();                                           // previous mode back; harmless twice
int VesaGetModeInfo(uint16_t mode);                         // 1 when the mode is usable

// The layer's state, read-only (for tests and diagnostics).
const VesaState& VesaGetState();
