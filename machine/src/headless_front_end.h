// SPDX-License-Identifier: GPL-2.0-or-later
// No window: the program runs on the calling thread, input comes from the script only.
#pragma once
#include "front_end.h"

namespace machine {

class HeadlessFrontEnd : public FrontEnd {
public:
    int Run(ProgramMain program, int argc, char** argv) override;
    void ScreenChanged() override {}
    bool BringsInput() const override { return false; }
    [[noreturn]] void End(int status) override;
};

}  // namespace machine
