// SPDX-License-Identifier: GPL-2.0-or-later
// I/O ports. 3DAh (VGA input status 1): bit 3 is set during the vertical retrace.
#pragma once
#include <cstdint>

uint8_t inp(uint16_t port);
