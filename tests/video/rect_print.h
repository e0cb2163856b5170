// SPDX-License-Identifier: GPL-2.0-or-later
// Rectangles in test failure messages.
#pragma once
#include <ostream>

#include "video/dirty_list.h"

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
