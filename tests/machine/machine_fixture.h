// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the machine tests: a powered machine and real-mode calls through DPMI.
#pragma once
#include <gtest/gtest.h>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/real_mode.h"

using testsupport::CallReal;
using testsupport::Rd16;
using testsupport::Rd32;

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
