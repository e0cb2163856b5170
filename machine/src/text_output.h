// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the text screen: teletype output at the cursor (line feed, carriage return, scrolling).
#pragma once
#include <cstdint>

namespace machine {

void TextPutByte(uint8_t byte);

}  // namespace machine
