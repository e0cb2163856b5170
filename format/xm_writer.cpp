// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/xm_writer.h"

#include <cmath>
#include <cstring>

#include "format/xm.h"

// Turns a song held in memory into the bytes of an XM file. WriteXm first checks the module and
// gives back an empty vector when a limit is broken; the packing functions rely on those limits
// and check nothing themselves. Header, patterns and instruments are then appended to one growing
// buffer in the order the file needs. Each instrument carries one 16-bit sample, whose data
// follows its header directly.
XmPattern::XmPattern(int rowCount, int channelCount)
    : rows(rowCount), channels(channelCount), cells(static_cast<size_t>(rowCount) * channelCount) {}

// Cells lie row by row: with 4 channels, row 2, channel 1 is index 9. Both indices must be in
// range.
XmCell& XmPattern::At(int row, int channel) { return cells[static_cast<size_t>(row) * channels + channel]; }

const XmCell& XmPattern::At(int row, int channel) const {
    return cells[static_cast<size_t>(row) * channels + channel];
}

void XmSample::SetRateAtC4(double rate) {
    // C-4 with relative note 0 and finetune 0 plays at 8363 Hz; finetune is 1/128 semitone.
    double semitones = 12.0 * std::log2(rate / 8363.0);
    // Rounding down keeps the fraction at zero or above for low rates too: 8000 Hz is about -0.77
    // semitones, so -1 and finetune 30; 44100 Hz is about 28.78, so 28 and 100.
    int whole = static_cast<int>(std::floor(semitones));
    int fine = static_cast<int>(std::lround((semitones - whole) * 128.0));
    // A fraction such as 0.998 rounds to 128, one more than int8_t holds, so it carries into the
    // next semitone.
    if (fine >= 128) {
        whole += 1;
        fine -= 128;
    }
    relativeNote = static_cast<int8_t>(whole);
    finetune = static_cast<int8_t>(fine);
}

namespace {

class Out {
public:
    std::vector<uint8_t> bytes;
    void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // A text field of exactly n bytes, padded with zeros.
    void Text(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

void PackPattern(const XmPattern& p, Out* out) {
    // Cells are packed apart because the header before them states their size. At most 256 rows of
    // 32 channels at 5 bytes make 40960, which fits its 16 bits.
    Out data;
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.channels; ++c) {
            const XmCell& cell = p.At(r, c);
            // One bit for each nonzero field: note 49 with instrument 1 alone gives mask 3 and the
            // bytes 0x83, 49, 1. An empty cell still takes one byte, 0x80.
            unsigned mask = (cell.note ? 1u : 0u) | (cell.instrument ? 2u : 0u) | (cell.volume ? 4u : 0u) |
                            (cell.effect ? 8u : 0u) | (cell.param ? 16u : 0u);
            // A full cell goes without its mask byte. A reader tells the two forms apart by the
            // top bit of the first byte, so the note must stay below 0x80.
            if (mask == 31) {
                data.U8(cell.note);
                data.U8(cell.instrument);
                data.U8(cell.volume);
                data.U8(cell.effect);
                data.U8(cell.param);
                continue;
            }
            data.U8(0x80 | mask);
            if (mask & 1) data.U8(cell.note);
            if (mask & 2) data.U8(cell.instrument);
            if (mask & 4) data.U8(cell.volume);
            if (mask & 8) data.U8(cell.effect);
            if (mask & 16) data.U8(cell.param);
        }
    }
    WriteXmPatternHeader(static_cast<uint16_t>(p.rows), static_cast<uint16_t>(data.bytes.size()), &out->bytes);
    out->bytes.insert(out->bytes.end(), data.bytes.begin(), data.bytes.end());
}

void WriteInstrument(const XmInstrument& in, Out* out) {
    const XmSample& s = in.sample;
    out->U32(XM_INSTRUMENT_HEADER_BYTES);
    out->Text(in.name, XM_INSTRUMENT_NAME_BYTES);
    out->U8(0);
    out->U16(1);    // one sample
    out->U32(XM_SAMPLE_HEADER_BYTES);
    out->Zeros(96); // every note plays sample 0
    for (size_t i = 0; i < 12; ++i) {
        if (i < in.volumeEnvelope.size()) {
            out->U16(in.volumeEnvelope[i].x);
            out->U16(in.volumeEnvelope[i].y);
        } else {
            out->U32(0);
        }
    }
    out->Zeros(48);   // panning envelope points
    out->U8(static_cast<unsigned>(in.volumeEnvelope.size()));
    out->U8(0);
    // A negative index means no sustain point; the field then holds 0 and bit 2 of the type below
    // stays clear, so point 0 is not taken for one.
    out->U8(in.volumeSustain >= 0 ? static_cast<unsigned>(in.volumeSustain) : 0);
    out->U8(0);   // volume loop start
    out->U8(0);   // volume loop end
    out->U8(0);
    out->U8(0);
    out->U8(0);
    unsigned volumeType = in.volumeEnvelope.empty() ? 0 : 1;
    if (!in.volumeEnvelope.empty() && in.volumeSustain >= 0) volumeType |= 2;
    out->U8(volumeType);
    out->U8(0);   // panning type
    out->U8(in.vibratoType);
    out->U8(in.vibratoSweep);
    out->U8(in.vibratoDepth);
    out->U8(in.vibratoRate);
    out->U16(in.fadeout);
    out->Zeros(22);   // reserved

    // Sample header: lengths in bytes for 16-bit data.
    out->U32(static_cast<uint32_t>(s.data.size() * 2));
    // Loop bounds count samples in memory but bytes in the file.
    out->U32(s.loopStart * 2);
    out->U32(s.loopLength * 2);
    out->U8(s.volume);
    out->U8(static_cast<uint8_t>(s.finetune));
    out->U8((s.loopLength ? 1u : 0u) | 0x10u);   // forward loop, 16-bit
    out->U8(s.panning);
    out->U8(static_cast<uint8_t>(s.relativeNote));
    out->U8(0);
    out->Text(s.name, 22);

    int16_t previous = 0;
    for (int16_t v : s.data) {
        // Samples are stored as differences: 100, 300, -200 become 100, 200, -500. A jump too wide
        // for 16 bits wraps, and the reader's 16-bit sum wraps back to the same value.
        out->U16(static_cast<uint16_t>(static_cast<int16_t>(v - previous)));
        previous = v;
    }
}

}  // namespace

std::vector<uint8_t> WriteXm(const XmModule& m) {
    if (m.channels < 2 || m.channels > 32 || (m.channels & 1) || m.orders.empty() || m.orders.size() > 256 ||
        m.patterns.empty() || m.patterns.size() > 256 || m.instruments.size() > 128 || m.restart < 0 ||
        m.restart >= static_cast<int>(m.orders.size()))
        return {};
    for (uint8_t o : m.orders)
        if (o >= m.patterns.size()) return {};
    for (const XmPattern& p : m.patterns)
        if (p.rows < 1 || p.rows > 256 || p.channels != m.channels) return {};
    // An instrument without an envelope passes only with a negative sustain index, as 0 is already
    // not below its size of 0.
    for (const XmInstrument& in : m.instruments)
        if (in.volumeEnvelope.size() > 12 || in.volumeSustain >= static_cast<int>(in.volumeEnvelope.size()) ||
            in.sample.loopStart + in.sample.loopLength > in.sample.data.size())
            return {};

    // The version and header size are not set here and keep the defaults of XmHeader.
    XmHeader header;
    header.name = m.name;
    header.tracker = "jqtool xm writer    ";   // padded with spaces, as FastTracker 2 pads it
    header.songLength = static_cast<uint16_t>(m.orders.size());
    header.restart = static_cast<uint16_t>(m.restart);
    header.channels = static_cast<uint16_t>(m.channels);
    header.patterns = static_cast<uint16_t>(m.patterns.size());
    header.instruments = static_cast<uint16_t>(m.instruments.size());
    header.tempo = static_cast<uint16_t>(m.tempo);
    header.bpm = static_cast<uint16_t>(m.bpm);
    header.orders = m.orders;
    Out out;
    WriteXmHeader(header, &out.bytes);
    for (const XmPattern& p : m.patterns) PackPattern(p, &out);
    for (const XmInstrument& in : m.instruments) WriteInstrument(in, &out);
    return out.bytes;
}
