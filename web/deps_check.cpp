// SPDX-License-Identifier: GPL-2.0-or-later
// Checks the libraries the reader is built with: LZO1X round trips and a tiny XM module mixed by
// libopenmpt. What it prints does not depend on the platform, so the output of the WebAssembly
// build can be compared line by line with that of a native build of this file.
#include "format/xm_writer.h"

#include <libopenmpt/libopenmpt.h>
#include <lzo/lzo1x.h>

#include <algorithm>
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

// Two channels, one pattern of 16 rows and one instrument whose sample is a looped square wave of
// half the full scale. With `note` the first row plays C-4 on the first channel; without it the
// pattern is empty and the module mixes silence.
std::vector<uint8_t> TinyXm(bool note) {
    XmModule xm;
    xm.name = "deps check";
    xm.channels = 2;
    xm.orders = {0};
    xm.patterns.emplace_back(16, xm.channels);
    if (note) {
        xm.patterns[0].At(0, 0).note = 49;   // C-4
        xm.patterns[0].At(0, 0).instrument = 1;
    }
    XmInstrument square;
    square.name = square.sample.name = "square";
    for (int i = 0; i < 32; ++i) square.sample.data.push_back(i < 16 ? 16384 : -16384);
    square.sample.loopLength = 32;
    xm.instruments.push_back(square);
    return WriteXm(xm);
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
    Check(type && std::strcmp(type, "xm") == 0, "type is xm", name);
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
    // The square wave is at half the full scale; libopenmpt's headroom for the channels brings it
    // to about a tenth, still far above the silence of the empty pattern.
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
