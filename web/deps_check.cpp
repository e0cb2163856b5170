// Checks the libraries the reader is built with: LZO1X round trips and a tiny XM module mixed by
// libopenmpt. What it prints does not depend on the platform, so the output of the WebAssembly
// build can be compared line by line with that of a native build of this file.
#include <libopenmpt/libopenmpt.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const char* what, const char* name) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAIL: %s: %s\n", name, what);
    }
}

uint32_t Fnv1a(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Little-endian fields, as XM stores them.
class Bytes {
public:
    void U8(unsigned v) { data_.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) { U8(v & 0xFF); U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void Zeros(size_t n) { data_.insert(data_.end(), n, 0); }
    void Text(const char* s, size_t field) {   // padded with zeros to the field's width
        size_t n = std::strlen(s);
        data_.insert(data_.end(), s, s + n);
        Zeros(field - n);
    }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

const unsigned kRows = 16;

// Two channels, one pattern of kRows rows and one instrument whose sample is a looped 8-bit square
// wave of amplitude 64. With `note` the first row plays C-4 on the first channel; without it the
// pattern is empty and the module mixes silence.
std::vector<uint8_t> TinyXm(bool note) {
    Bytes xm;
    xm.Text("Extended Module: ", 17);
    xm.Text("deps check", 20);
    xm.U8(0x1A);
    xm.Text("jqreader", 20);
    xm.U16(0x0104);
    xm.U32(276);      // header size, counted from this field
    xm.U16(1);        // song length
    xm.U16(0);        // restart position
    xm.U16(2);        // channels
    xm.U16(1);        // patterns
    xm.U16(1);        // instruments
    xm.U16(1);        // linear frequency table
    xm.U16(6);        // ticks per row
    xm.U16(125);      // BPM
    xm.Zeros(256);    // order table: pattern 0

    // Packed pattern: 0x80 alone is an empty cell; 0x83 is followed by a note and an instrument.
    Bytes cells;
    for (unsigned row = 0; row < kRows; ++row) {
        if (row == 0 && note) {
            cells.U8(0x83);
            cells.U8(49);   // C-4
            cells.U8(1);
        } else {
            cells.U8(0x80);
        }
        cells.U8(0x80);
    }
    xm.U32(9);        // pattern header size
    xm.U8(0);         // packing type
    xm.U16(kRows);
    xm.U16(static_cast<unsigned>(cells.Data().size()));
    for (uint8_t b : cells.Data()) xm.U8(b);

    xm.U32(263);      // instrument header size, with the sample map and envelopes
    xm.Text("square", 22);
    xm.U8(0);
    xm.U16(1);        // samples
    xm.U32(40);       // sample header size
    xm.Zeros(96);     // every note plays sample 0
    xm.Zeros(96);     // volume and panning envelope points
    xm.Zeros(2 + 6 + 2 + 4);   // point counts, sustain and loop points, envelope types, vibrato
    xm.U16(0);        // fadeout
    xm.Zeros(22);

    const unsigned length = 32;
    xm.U32(length);
    xm.U32(0);        // loop start
    xm.U32(length);   // loop length
    xm.U8(64);        // volume
    xm.U8(0);         // finetune
    xm.U8(1);         // forward loop, 8-bit
    xm.U8(128);       // panning
    xm.U8(0);         // relative note
    xm.U8(0);
    xm.Text("square", 22);
    // Delta-coded: +64 for the first half, then a step of -128 to -64.
    for (unsigned i = 0; i < length; ++i) xm.U8(i == 0 ? 64 : i == length / 2 ? 0x80 : 0);
    return xm.Data();
}

// Mixes the first second of a module as the reader's player sets it up; -1 when it does not load.
// The dither's noise is randomly seeded, so it is off, as in the player.
int MixPeak(const std::vector<uint8_t>& bytes, const char* name) {
    int error = OPENMPT_ERROR_OK;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, nullptr, nullptr);
    if (!module) {
        std::printf("%s: not loaded (error %d)\n", name, error);
        return -1;
    }
    const char* type = openmpt_module_get_metadata(module, "type");
    Check(std::strcmp(type, "xm") == 0, "type is xm", name);
    openmpt_free_string(type);
    Check(openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 8) &&
              openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100) &&
              openmpt_module_ctl_set_integer(module, "dither", 0),
          "render settings taken", name);

    const int rate = 48000;
    std::vector<int16_t> samples(2 * rate);
    size_t frames = 0;
    while (frames < static_cast<size_t>(rate)) {
        size_t got = openmpt_module_read_interleaved_stereo(module, rate, rate - frames, &samples[2 * frames]);
        if (got == 0) break;
        frames += got;
    }
    openmpt_module_destroy(module);
    Check(frames == static_cast<size_t>(rate), "a full second mixed", name);
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    std::printf("%s: %zu frames, peak %d (%.3f), hash %08x\n", name, frames, peak, peak / 32768.0,
                Fnv1a(samples.data(), samples.size() * sizeof(samples[0])));
    return peak;
}

void CheckXm() {
    Check(MixPeak(TinyXm(true), "xm tone") > 1000, "a note is heard", "xm tone");
    Check(MixPeak(TinyXm(false), "xm silent") == 0, "no note, no sound", "xm silent");
    // libopenmpt refuses a file by an exception caught inside it: without exception catching in
    // the build, this aborts instead of answering.
    std::vector<uint8_t> junk(300, 0x5A);
    Check(MixPeak(junk, "xm junk") == -1, "junk is refused", "xm junk");
}

// Text-like runs with pseudo-random bytes between them: compressible, but not trivially.
std::vector<uint8_t> LzoInput() {
    std::vector<uint8_t> data;
    uint32_t seed = 12345;
    const char* phrase = "the quick brown fox jumps over the lazy dog; ";
    while (data.size() < 65536) {
        data.insert(data.end(), phrase, phrase + std::strlen(phrase));
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1103515245u + 12345u;
            data.push_back(static_cast<uint8_t>(seed >> 24));
        }
    }
    data.resize(65536);
    return data;
}

void CheckLzo() {
    Check(lzo_init() == LZO_E_OK, "lzo_init", "lzo");
    struct Compressor {
        const char* name;
        int (*compress)(const lzo_bytep, lzo_uint, lzo_bytep, lzo_uintp, lzo_voidp);
        size_t workMemory;
    };
    const Compressor compressors[] = {
        {"lzo1x_1", lzo1x_1_compress, LZO1X_1_MEM_COMPRESS},
        {"lzo1x_999", lzo1x_999_compress, LZO1X_999_MEM_COMPRESS},
    };
    const std::vector<uint8_t> input = LzoInput();
    for (const Compressor& c : compressors) {
        std::vector<uint8_t> work(c.workMemory);
        std::vector<uint8_t> packed(input.size() + input.size() / 16 + 64 + 3);
        lzo_uint packedLength = packed.size();
        Check(c.compress(input.data(), input.size(), packed.data(), &packedLength, work.data()) == LZO_E_OK,
              "compresses", c.name);
        Check(packedLength < input.size(), "smaller than the input", c.name);
        std::printf("%s: %zu -> %lu bytes, hash %08x\n", c.name, input.size(),
                    static_cast<unsigned long>(packedLength), Fnv1a(packed.data(), packedLength));

        std::vector<uint8_t> unpacked(input.size());
        lzo_uint unpackedLength = unpacked.size();
        Check(lzo1x_decompress_safe(packed.data(), packedLength, unpacked.data(), &unpackedLength, nullptr) ==
                      LZO_E_OK &&
                  unpackedLength == input.size() && unpacked == input,
              "round trip", c.name);

        unpackedLength = unpacked.size();
        Check(lzo1x_decompress_safe(packed.data(), packedLength - 1, unpacked.data(), &unpackedLength, nullptr) ==
                  LZO_E_INPUT_OVERRUN,
              "a cut stream is an input overrun", c.name);
        unpackedLength = unpacked.size() - 1;
        Check(lzo1x_decompress_safe(packed.data(), packedLength, unpacked.data(), &unpackedLength, nullptr) ==
                  LZO_E_OUTPUT_OVERRUN,
              "a short buffer is an output overrun", c.name);
    }
}

}  // namespace

int main() {
    CheckLzo();
    CheckXm();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
