// SPDX-License-Identifier: GPL-2.0-or-later
// What the reader's own sound kit makes of a module: the view of it that PlayMusic gives the
// kit (MODULE_VIEW_BYTES of app/screen.h), through the kit's XM loader. For check and export,
// which must agree with the reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the kit loads the module; else why it refuses it, ending in "; nothing is heard".
std::string KitRefusal(const uint8_t* bytes, size_t length);
