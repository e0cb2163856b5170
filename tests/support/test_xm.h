// SPDX-License-Identifier: GPL-2.0-or-later
// A small writer of XM modules for the tests and benchmarks: one instrument, one looped 8-bit sample.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TestXmCell {
    uint8_t note = 0;        // 1..96 (49 = C-4), 0 = none
    uint8_t instrument = 0;  // 0 = none
    uint8_t volume = 0;      // volume column: 0x10..0x50 set 0..64, 0 = none
};

struct TestXm {
    int speed = 5;           // ticks per row: 5 at 125 BPM is 100 ms a row
    int bpm = 125;
    int channels = 1;
    std::vector<std::vector<TestXmCell>> patterns;   // rows x channels cells, row by row
    std::vector<uint8_t> order;
    std::vector<int8_t> sample;                      // looped as a whole
    uint8_t samplePanning = 128;
};

// One period of a square wave, `period` samples long.
std::vector<int8_t> SquareWave(int period, int amplitude);

// A tune that plays a note for one pattern (1 s) and is silent for the next (1 s).
TestXm ToneThenSilence(uint8_t note);

std::vector<uint8_t> WriteXm(const TestXm& xm);
