// SPDX-License-Identifier: GPL-2.0-or-later
// The flat address space: conventional memory at segment x 16, mapped ranges above it.
#pragma once
#include <cstdint>

constexpr uint32_t kConventionalBytes = 1u << 20;

// The host pointer of a real-mode address, or nullptr past the first megabyte.
uint8_t* RealPtr(uint16_t segment, uint16_t offset);

// The host pointer of a flat linear address whose next `length` bytes are all mapped
// (conventional memory or a range mapped by DPMI 0800h), else nullptr.
uint8_t* LinearPtr(uint32_t linear, uint32_t length);
