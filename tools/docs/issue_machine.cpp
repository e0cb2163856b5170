// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/docs/issue_machine.h"

#include "machine/machine.h"

// Clears the drive's root and mounts the source as its one entry before powering on with the
// finished configuration; the destructor powers off.
IssueMachine::IssueMachine(const std::filesystem::path& source, bool folder) : folder_(folder) {
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    config.drive.root.clear();
    config.drive.mounts = {{folder ? "data" : "issue.dat", source.string()}};
    MachinePowerOn(config);
}

IssueMachine::~IssueMachine() { MachinePowerOff(); }
