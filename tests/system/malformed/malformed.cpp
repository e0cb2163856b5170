// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/system/malformed/malformed.h"

#include <unistd.h>

#include <fstream>

#include "machine/machine.h"

namespace fs = std::filesystem;

namespace malformed {

// Makes the scratch folder the process's current one, so a bare name like "bad.dat" given to
// CResource::Open finds what Write put there; TearDown undoes the steps in reverse.
void Folder::SetUp() {
    scratch_ = std::make_unique<testsupport::ScratchFolder>("jqbad-");
    ASSERT_TRUE(scratch_->Made());
    folder_ = scratch_->Path();
    previous_ = fs::current_path();
    fs::current_path(folder_);
    fs::create_directories(folder_ / "data");
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    MachinePowerOn(config);
}

void Folder::TearDown() {
    MachinePowerOff();
    // Step out before the scratch folder's owner is destroyed.
    fs::current_path(previous_);
    scratch_.reset();
}

// Replaces an existing file, so table rows can reuse one name; the stream closes on return, before
// the test opens it.
void Folder::Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(folder_ / path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace malformed
