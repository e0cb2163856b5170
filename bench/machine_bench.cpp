// SPDX-License-Identifier: GPL-2.0-or-later
// The host side of one frame in the window: video memory compared with the last frame,
// copied when it changed, and converted from RGB565 into a texture's rows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/real_mode.h"

#include "frame.h"

namespace {

constexpr size_t kScreenBytes = 640 * 480 * 2;

// A headless machine in mode 0x111 with its frame buffer mapped.
uint8_t* PowerOnInMode111() {
    MachinePowerOn(MachineConfig{});
    testsupport::CallReal(0x10, 0x4F02, 0x4111);
    DpmiRegs m;
    m.eax = 0x0800;
    m.ebx = 0xE000;
    m.esi = kScreenBytes >> 16;
    m.edi = kScreenBytes & 0xFFFF;
    Int31(&m);
    uint8_t* lfb = LinearPtr((m.ebx & 0xFFFF) << 16 | (m.ecx & 0xFFFF), kScreenBytes);
    for (size_t i = 0; i < kScreenBytes; ++i) lfb[i] = uint8_t(i * 13);
    return lfb;
}

// The program copied the same screen again: the compare finds no change, nothing is handed on.
void BM_FrameUnchanged(benchmark::State& state) {
    PowerOnInMode111();
    machine::HostScreen screen;
    machine::UpdateHostScreen(&screen);
    for (auto _ : state) benchmark::DoNotOptimize(machine::UpdateHostScreen(&screen));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
    MachinePowerOff();
}
BENCHMARK(BM_FrameUnchanged);

// Rows changed in the frame (16: a moving cursor; 480: a page turned): the compare, and the
// copy and conversion of those rows into the texture's pixels.
void BM_FrameChangedRows(benchmark::State& state) {
    uint8_t* lfb = PowerOnInMode111();
    machine::HostScreen screen;
    machine::UpdateHostScreen(&screen);
    const int rows = int(state.range(0));
    for (auto _ : state) {
        for (int y = 0; y < rows; ++y) lfb[size_t(y) * 1280 + 640] ^= 0x55;
        benchmark::DoNotOptimize(machine::UpdateHostScreen(&screen));
        screen.dirtyTop = screen.dirtyBottom = 0;   // the host took them
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
    MachinePowerOff();
}
BENCHMARK(BM_FrameChangedRows)->Arg(16)->Arg(480);

// The yardstick: one copy of a whole 640 x 480 x 16 screen.
void BM_Memcpy614400(benchmark::State& state) {
    std::vector<uint8_t> from(kScreenBytes, 1), to(kScreenBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kScreenBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_Memcpy614400);

}  // namespace
