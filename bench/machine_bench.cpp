// SPDX-License-Identifier: GPL-2.0-or-later
// The host side of one frame in the window: video memory compared with the last frame,
// copied when it changed, converted from RGB565 into 0x00RRGGBB rows, and scaled into the
// window's own image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/real_mode.h"

#include "frame.h"
#include "screen_scaler.h"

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

// The screen scaled into the box of a 1920 x 1080 window (1440 x 1080 sharp, 1280 x 960
// integer): all of it (a page turned), or the rows 16 screen rows reach (a moving pointer).
void BM_ScaleScreen(benchmark::State& state) {
    const Scaling scaling = state.range(0) ? Scaling::Sharp : Scaling::Integer;
    const int rows = int(state.range(1));
    const machine::Box box = scaling == Scaling::Sharp ? machine::Box{240, 0, 1440, 1080} : machine::Box{320, 60, 1280, 960};
    std::vector<uint32_t> screen(640 * 480), image(size_t(box.w) * box.h);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    machine::ScreenScaler scaler;
    scaler.Prepare({640, 480}, box, scaling);
    int first = 0, end = 0;
    scaler.BoxRows(232, 232 + rows, &first, &end);
    for (auto _ : state) {
        scaler.Scale(screen.data(), 0, box.w, first, end, image.data(), size_t(box.w));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (end - first) * box.w);   // the image's pixels
}
BENCHMARK(BM_ScaleScreen)->ArgNames({"sharp", "rows"})->Args({1, 480})->Args({1, 16})->Args({0, 480})->Args({0, 16});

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
