// SPDX-License-Identifier: GPL-2.0-or-later
// A small writer of FastTracker 2 Extended Modules (version 0x0104): patterns packed, one or
// more 16-bit samples per instrument, delta-encoded as the format wants.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note = 0;        // 1..96 (1 = C-0, 49 = C-4), 97 = key off, 0 = none
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;      // volume column: 0x10..0x50 sets 0..64, 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;
    int channels = 0;
    std::vector<XmCell> cells;   // rows x channels, row by row

    XmPattern(int rowCount, int channelCount);
    XmCell& At(int row, int channel);
    const XmCell& At(int row, int channel) const;
};

struct XmEnvelopePoint {
    uint16_t x;   // tick
    uint16_t y;   // 0..64
};

struct XmSample {
    std::string name;
    std::vector<int16_t> data;
    uint32_t loopStart = 0;      // in samples
    uint32_t loopLength = 0;     // in samples; 0 = no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;

    // Relative note and finetune so that C-4 plays the sample data at rate Hz.
    void SetRateAtC4(double rate);
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    std::vector<XmEnvelopePoint> volumeEnvelope;   // at most 12 points; empty = off
    int volumeSustain = -1;                        // point index, -1 = none
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;             // even, 2..32
    int tempo = 6;                // ticks per row
    int bpm = 125;
    int restart = 0;              // order to jump back to after the last
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The module as the bytes of an .xm file; empty when the module breaks a limit of the format.
std::vector<uint8_t> WriteXm(const XmModule& module);
