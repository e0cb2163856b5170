// Helpers of the machine tests: a powered machine and real-mode calls through DPMI.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"

inline RealModeRegs CallReal(uint8_t interrupt, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0,
                             uint32_t edx = 0, uint16_t es = 0, uint32_t edi = 0) {
    RealModeRegs r;
    std::memset(&r, 0, sizeof r);
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.edx = edx;
    r.es = es;
    r.edi = edi;
    DpmiRegs d;
    d.eax = 0x0300;
    d.ebx = interrupt;
    d.esEdi = &r;
    Int31(&d);
    EXPECT_EQ(d.carry, 0u);
    return r;
}

inline uint16_t Rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Rd32(const uint8_t* p) { return Rd16(p) | uint32_t(Rd16(p + 2)) << 16; }

class MachineTest : public ::testing::Test {
protected:
    void PowerOn(MachineConfig config = {}) {
        MachinePowerOn(config);
        powered_ = true;
    }
    void TearDown() override {
        if (powered_) MachinePowerOff();
    }
    bool powered_ = false;
};
