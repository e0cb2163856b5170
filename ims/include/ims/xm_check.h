// SPDX-License-Identifier: GPL-2.0-or-later
// A walk over an XM file's headers that tells a whole file from a cut or damaged one.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when every header and sample of the file lies inside it; IMS_ERROR_NOT_XM without the XM
// signature; IMS_ERROR_DAMAGED when a part reaches past the end.
int XmCheck(const uint8_t* data, size_t length);
