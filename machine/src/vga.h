// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the VGA: the status port's memory of its last read.
#pragma once

namespace machine {

void VgaReset();

}  // namespace machine
