// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/test_xm.h"

#include <cstring>

namespace {

void Put8(std::vector<uint8_t>& out, int v) { out.push_back(uint8_t(v)); }
void Put16(std::vector<uint8_t>& out, int v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, int(v & 0xFFFF));
    Put16(out, int(v >> 16));
}
void PutText(std::vector<uint8_t>& out, const char* text, size_t width) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i) Put8(out, i < n ? text[i] : 0);
}

}  // namespace

std::vector<int8_t> SquareWave(int period, int amplitude) {
    std::vector<int8_t> wave(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i) wave[size_t(i)] = int8_t(i < period / 2 ? amplitude : -amplitude);
    return wave;
}

TestXm ToneThenSilence(uint8_t note) {
    TestXm xm;
    xm.patterns.assign(2, std::vector<TestXmCell>(10));
    xm.patterns[0][0] = {note, 1, 0x50};
    xm.patterns[1][0] = {0, 0, 0x10};
    xm.order = {0, 1};
    xm.sample = SquareWave(32, 100);
    return xm;
}

std::vector<uint8_t> WriteXm(const TestXm& xm) {
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, "test tune", 20);
    Put8(out, 0x1A);
    PutText(out, "ims tests", 20);
    Put16(out, 0x0104);
    Put32(out, 276);
    Put16(out, int(xm.order.size()));
    Put16(out, 0);                        // restart position
    Put16(out, xm.channels);
    Put16(out, int(xm.patterns.size()));
    Put16(out, 1);                        // instruments
    Put16(out, 1);                        // linear frequencies
    Put16(out, xm.speed);
    Put16(out, xm.bpm);
    for (size_t i = 0; i < 256; ++i) Put8(out, i < xm.order.size() ? xm.order[i] : 0);

    for (const auto& rows : xm.patterns) {
        std::vector<uint8_t> packed;
        for (const TestXmCell& cell : rows) {
            int mask = (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) | (cell.volume ? 4 : 0);
            Put8(packed, 0x80 | mask);
            if (cell.note) Put8(packed, cell.note);
            if (cell.instrument) Put8(packed, cell.instrument);
            if (cell.volume) Put8(packed, cell.volume);
        }
        Put32(out, 9);
        Put8(out, 0);
        Put16(out, int(rows.size()) / xm.channels);
        Put16(out, int(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    // The instrument: a 263-byte header with no envelopes, one sample.
    size_t start = out.size();
    Put32(out, 263);
    PutText(out, "square", 22);
    Put8(out, 0);
    Put16(out, 1);
    Put32(out, 40);
    out.resize(start + 263, 0);

    Put32(out, uint32_t(xm.sample.size()));
    Put32(out, 0);                               // loop start
    Put32(out, uint32_t(xm.sample.size()));      // loop length
    Put8(out, 64);                               // volume
    Put8(out, 0);                                // finetune
    Put8(out, 1);                                // forward loop, 8 bit
    Put8(out, xm.samplePanning);
    Put8(out, 0);                                // relative note
    Put8(out, 0);
    PutText(out, "square", 22);
    int8_t previous = 0;
    for (int8_t value : xm.sample) {
        Put8(out, uint8_t(value - previous));
        previous = value;
    }
    return out;
}
