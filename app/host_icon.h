// SPDX-License-Identifier: GPL-2.0-or-later
// The window's icon: packaging/jqreader.svg drawn at 64 x 64 as a PNG file at build time.
#pragma once
#include <cstddef>

extern const unsigned char kWindowIconPng[];
extern const size_t kWindowIconPng_size;
