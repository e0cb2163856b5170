// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/test_xm.h"

#include <cstring>

#include "format/xm.h"

namespace {

// Turns a tune description into the bytes of an XM module, with numbers low byte first. The module
// header, the packed patterns, the instrument and its delta-coded sample are appended to one
// vector in file order, so the steps of the writer cannot be swapped. Two helpers make the usual
// input: a wave, and a tune that uses it. The tune is not checked, so its values must fit their
// fields.
void Put8(std::vector<uint8_t>& out, int v) { out.push_back(uint8_t(v)); }
void Put16(std::vector<uint8_t>& out, int v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, int(v & 0xFFFF));
    Put16(out, int(v >> 16));
}
// Fills exactly `width` bytes: longer text is cut, shorter text padded with zeros, and text that
// fills the field has no terminator.
void PutText(std::vector<uint8_t>& out, const char* text, size_t width) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i) Put8(out, i < n ? text[i] : 0);
}

}  // namespace

std::vector<int8_t> SquareWave(int period, int amplitude) {
    std::vector<int8_t> wave(static_cast<size_t>(period));
    // An odd period gives the extra sample to the low half: 5 makes 2 high and 3 low.
    for (int i = 0; i < period; ++i) wave[size_t(i)] = int8_t(i < period / 2 ? amplitude : -amplitude);
    return wave;
}

TestXm ToneThenSilence(uint8_t note) {
    TestXm xm;
    xm.patterns.assign(2, std::vector<TestXmCell>(10));
    xm.patterns[0][0] = {note, 1, 0x50};
    // Volume 0 without a new note: the looped sample would otherwise sound on through this
    // pattern.
    xm.patterns[1][0] = {0, 0, 0x10};
    xm.order = {0, 1};
    xm.sample = SquareWave(32, 100);
    return xm;
}

std::vector<uint8_t> WriteXm(const TestXm& xm) {
    XmHeader header;
    header.name = "test tune";
    header.tracker = "ims tests";
    header.songLength = uint16_t(xm.order.size());
    header.channels = uint16_t(xm.channels);
    header.patterns = uint16_t(xm.patterns.size());
    header.instruments = 1;
    header.tempo = uint16_t(xm.speed);
    header.bpm = uint16_t(xm.bpm);
    header.orders = xm.order;
    std::vector<uint8_t> out;
    WriteXmHeader(header, &out);

    for (const auto& rows : xm.patterns) {
        std::vector<uint8_t> packed;
        for (const TestXmCell& cell : rows) {
            // Only non-zero fields are stored, announced by the mask bits: {49, 1, 0x50} packs to
            // 87 31 01 50 in hex, an empty cell to 80 alone.
            int mask = (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) | (cell.volume ? 4 : 0);
            Put8(packed, 0x80 | mask);
            if (cell.note) Put8(packed, cell.note);
            if (cell.instrument) Put8(packed, cell.instrument);
            if (cell.volume) Put8(packed, cell.volume);
        }
        // The header precedes the cells but holds their packed size, hence the separate buffer.
        // The cells must divide evenly by the channels.
        WriteXmPatternHeader(uint16_t(int(rows.size()) / xm.channels), uint16_t(packed.size()), &out);
        out.insert(out.end(), packed.begin(), packed.end());
    }

    // The instrument: a 263-byte header with no envelopes, one sample.
    size_t start = out.size();
    Put32(out, XM_INSTRUMENT_HEADER_BYTES);
    PutText(out, "square", XM_INSTRUMENT_NAME_BYTES);
    Put8(out, 0);
    Put16(out, 1);
    Put32(out, XM_SAMPLE_HEADER_BYTES);
    // Padding is measured from the instrument's start, so the header has the size its first field
    // states.
    out.resize(start + XM_INSTRUMENT_HEADER_BYTES, 0);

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
        // Each byte is the step from the previous sample, modulo 256. From 100 to -100 the step
        // -200 is stored as 56, and adding it in 8 bits gives -100 again.
        Put8(out, uint8_t(value - previous));
        previous = value;
    }
    return out;
}
