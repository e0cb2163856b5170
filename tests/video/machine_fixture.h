// SPDX-License-Identifier: GPL-2.0-or-later
// A headless machine powered on for one test, and ways to look at its video card.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "tests/support/real_mode.h"

#include "video_card.h"

class MachineTest : public ::testing::Test {
protected:
    void PowerOn(MachineConfig config = MachineConfig{}) {
        config.display = DisplayKind::Headless;
        config.clock = ClockKind::Virtual;
        MachinePowerOn(config);
        powered_ = true;
    }
    void TearDown() override {
        if (powered_) MachinePowerOff();
    }

    // The pixel at (x, y) of mode 0x111 as the card holds it.
    static uint16_t ScreenPixel(int x, int y) {
        machine::VideoFlushWindow();
        const uint8_t* p = machine::VideoMemory() + y * 1280 + x * 2;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }

    // An int 10h call through DPMI 0300h, as a program makes it.
    static RealModeRegs Int10(uint32_t eax, uint32_t ebx = 0, uint32_t edx = 0) {
        return testsupport::CallReal(0x10, eax, ebx, 0, edx);
    }

    // Console output of `run`, as the terminal receives it (the byte 0xFE arrives as U+25A0).
    template <typename F>
    static std::string Console(F run) {
        ::testing::internal::CaptureStdout();
        run();
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool powered_ = false;
};

inline const char* const kSquare = "\xE2\x96\xA0";
