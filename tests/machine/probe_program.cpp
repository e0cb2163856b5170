// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny DOS program for the machine's tests: mode 0x111 through DPMI and the VBE BIOS,
// a pattern with a mouse marker every retrace, Esc back to text mode, a key to end.
#include <cstring>
#include <vector>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/ports.h"
#include "machine/runtime.h"
#include "tests/support/real_mode.h"

namespace {

using testsupport::CallReal;

// Red grows with x, green with y, and blue repeats every 32 steps of x + y: pixel (639, 479) gives
// 31, 63 and 1118 & 31 = 30, so 0xFFFE. The test program computes the same formula to check shots,
// so both copies must change together.
uint16_t Pattern(int x, int y) {
    return uint16_t((x * 31 / 639) << 11 | (y * 63 / 479) << 5 | ((x + y) & 31));
}

int Fail(const char* what) {
    ConPrintf("probe: %s\n", what);
    return 1;
}

int ProbeMain(int argc, char** argv) {
    // "idle": the reader's frame loop with nothing moving: a retrace wait and a whole-screen copy.
    bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    // "deaf": never reads a key, so only the machine can end it.
    bool deaf = argc > 1 && std::strcmp(argv[1], "deaf") == 0;
    ConPrintf("probe \xFE start\n");
    DpmiRegs d;
    d.eax = 0x0100;
    // The size is in 16-byte paragraphs: 2064 bytes hold both VBE blocks, at offsets 2 and 1026.
    d.ebx = 129;
    Int31(&d);
    if (d.carry) return Fail("no DOS memory");
    uint16_t segment = uint16_t(d.eax);
    uint8_t* block = RealPtr(segment, 0);
    std::memcpy(block + 2, "VBE2", 4);
    if ((CallReal(0x10, 0x4F00, 0, 0, 0, segment, 2).eax & 0xFFFF) != 0x004F) return Fail("no VBE");
    if ((CallReal(0x10, 0x4F01, 0, 0x111, 0, uint16_t(segment + 64), 2).eax & 0xFFFF) != 0x004F)
        return Fail("no mode 0x111");
    const uint8_t* info = block + 2 + 1024;
    // The bytes are little-endian; the top one is widened first so that the shift cannot reach an
    // int's sign bit. Zero means no linear frame buffer and selects the banked copy below.
    uint32_t physical = info[0x28] | info[0x29] << 8 | info[0x2A] << 16 | uint32_t(info[0x2B]) << 24;
    int window = (info[0x02] & 5) ? 0 : 1;
    bool lfb = physical != 0;
    if ((CallReal(0x10, 0x4F02, uint16_t(0x111 | (lfb ? 0x4000 : 0))).eax & 0xFFFF) != 0x004F)
        return Fail("mode 0x111 refused");
    const uint32_t screenBytes = 640 * 480 * 2;
    uint8_t* screen = nullptr;
    if (lfb) {
        DpmiRegs m;
        m.eax = 0x0800;
        m.ebx = physical >> 16;
        m.ecx = physical & 0xFFFF;
        // The size travels as two 16-bit halves: 614400 is 0x96000, so 9 and 0x6000.
        m.esi = screenBytes >> 16;
        m.edi = screenBytes & 0xFFFF;
        Int31(&m);
        if (m.carry) return Fail("no mapping");
        screen = LinearPtr((m.ebx & 0xFFFF) << 16 | (m.ecx & 0xFFFF), screenBytes);
    }
    if ((CallReal(0x33, 0).eax & 0xFFFF) != 0xFFFF) return Fail("no mouse");
    CallReal(0x33, 4, 0, 250, 250);
    CallReal(0x33, 7, 0, 0, 618);
    CallReal(0x33, 8, 0, 0, 463);

    std::vector<uint16_t> back(640 * 480);
    for (bool first = true;; first = false) {
        RealModeRegs mouse = CallReal(0x33, 3);
        int mx = mouse.ecx & 0xFFFF, my = mouse.edx & 0xFFFF;
        uint16_t marker = (mouse.ebx & 1) ? 0xF800 : 0xFFFF;
        // When idle, only the first frame is drawn; later passes copy the same buffer, so the
        // marker stays put.
        for (int y = 0; y < 480 && (first || !idle); ++y)
            for (int x = 0; x < 640; ++x) {
                bool onMarker = x >= mx && x < mx + 8 && y >= my && y < my + 8;
                back[y * 640 + x] = onMarker ? marker : Pattern(x, y);
            }
        // Let a retrace already under way finish, then wait for the next to begin; otherwise a
        // quick copy could run twice in one retrace.
        while (inp(0x3DA) & 8) {
        }
        while (!(inp(0x3DA) & 8)) {
        }
        if (lfb) {
            std::memcpy(screen, back.data(), screenBytes);
        } else {
            const uint8_t* from = reinterpret_cast<const uint8_t*>(back.data());
            // 614400 bytes take ten positions: nine full 64 KB and a last one of 24576 bytes.
            for (uint32_t position = 0; position * 65536 < screenBytes; ++position) {
                CallReal(0x10, 0x4F05, uint16_t(window), 0, uint16_t(position));
                uint32_t n = screenBytes - position * 65536 < 65536 ? screenBytes - position * 65536 : 65536;
                std::memcpy(RealPtr(0xA000, 0), from + position * 65536, n);
            }
        }
        if (!deaf && DosKbhit()) {
            // An extended key takes two passes: F2 prints 0, then 60 on the next frame.
            int key = DosGetch();
            ConPrintf("got %d\n", key);
            if (key == 27) break;
        }
    }
    CallReal(0x10, 0x4F02, 3);
    ConPrintf("probe \xFE done\n");
    // This waits for a key, so the text screen stays up until one comes.
    int key = DosGetch();
    ConPrintf("key %d\n", key);
    return 0;
}

}  // namespace

// "bare": the machine's own window behaviour; else the probe's, shaped like the reader's.
// "linger" (after the mode): the last text screen stays for a minute unless a key ends it.
int main(int argc, char** argv) {
    MachineConfig config;
    if (argc > 2 && std::strcmp(argv[2], "linger") == 0) config.window.lastScreenSeconds = 60;
    if (!(argc > 1 && std::strcmp(argv[1], "bare") == 0)) {
        config.window.title = "machine_probe";
        config.window.shotPrefix = "probe";
        config.window.closeKeys = {"Esc", "Esc"};
        config.window.wheelUp = "Up";
        config.window.wheelDown = "Down";
        config.window.stateName = "machine_probe";
    }
    return RunMachine(ProbeMain, argc, argv, config);
}
