// SPDX-License-Identifier: GPL-2.0-or-later
// What the fuzz targets share: a headless machine powered on once per process whose drive is a
// fresh folder (with data/ for loose files), small fixtures, and a way back when the code under
// test ends the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/issue_bytes.h"

namespace fuzz {

using testsupport::Bytes;

// Once per process: machine on, its drive a fresh folder with data/.
void Setup();

// A path in the drive's folder ("data/p1.btm").
std::string Path(const std::string& relative);
// Writes a file; a relative path ("data/p1.btm") is in the drive's folder. False when it could not.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);
inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    return WriteFile(path, bytes.data(), bytes.size());
}

// The fixtures: five small fonts (of 256, 96, 1, 0 and 100 cells, the last with 50 widths),
// pictures p1.btm (8 x 8), p0.btm (0 x 0), wide.btm (700 x 2), tall.btm (2 x 400), entries
// shorter than their headers (short.btm, hdr.btm, odd.btm), the sample issue's a_*.btm names,
// and a document other.jqa of three pages, all in data/.
void WriteFixtures();
Bytes FontGlyphs(int font, int cells);
Bytes FontWidths(int cells);

// Documents as the support library lays them out.
using testsupport::BuildDocument;
// A picture whose every third pixel, from the first, is 0 and the others `ink`.
Bytes BuildPicture(int width, int height, uint16_t ink);

// The program ended through DosExit (the machine's exit hook throws it): the status it gave.
struct ProgramExit {
    int status;
};

// Runs f; false when the code under test ended the program instead of returning.
template <typename F>
bool Survives(F f) {
    try {
        f();
        return true;
    } catch (const ProgramExit&) {
        return false;
    }
}

}  // namespace fuzz
