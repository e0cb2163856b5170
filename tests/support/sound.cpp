// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/sound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "machine/machine.h"
#include "machine/runtime.h"

// The host output, where the tests choose it, goes to SDL's silent driver: no sound card needed.
static const int kQuietHost = setenv("SDL_AUDIODRIVER", "dummy", 0);

// The object keeps no state: the machine belongs to the process, and the object's lifetime only
// brackets power-on and power-off. Tests read the WAV after this scope has ended.
PoweredMachine::PoweredMachine(const std::string& wavPath, const std::string& script) {
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    config.wavPath = wavPath;
    config.scriptText = script;
    MachinePowerOn(config);
}

PoweredMachine::~PoweredMachine() { MachinePowerOff(); }

// Spins without sleeping and has no other way out than the clock reaching `ms`, so a machine must
// be running whose time moves on.
void WaitMs(uint32_t ms) {
    uint32_t start = DosMilliseconds();
    while (DosMilliseconds() - start < ms) {
    }
}

double WavData::Rms(double fromMs, double toMs, int channel) const {
    // Milliseconds become frame numbers: at 44100 Hz, 10 ms is frame 441. Negative times are
    // raised to 0 before the unsigned conversion, and a window past the end leaves the loop empty.
    size_t from = size_t(std::max(0.0, fromMs) * rate / 1000), to = size_t(std::max(0.0, toMs) * rate / 1000);
    to = std::min(to, Frames());
    double sum = 0;
    size_t count = 0;
    for (size_t f = from; f < to; ++f) {
        for (int c = 0; c < channels; ++c) {
            if (channel >= 0 && c != channel) continue;
            double v = samples[f * size_t(channels) + size_t(c)];
            sum += v * v;
            ++count;
        }
    }
    // In raw 16-bit sample units, not scaled to 1. Nothing counted, as for a channel the file
    // lacks, gives 0.
    return count ? std::sqrt(sum / double(count)) : 0;
}

double WavData::Frequency(double fromMs, double toMs) const {
    size_t from = size_t(fromMs * rate / 1000), to = std::min(size_t(toMs * rate / 1000), Frames());
    int crossings = 0;
    for (size_t f = from + 1; f < to; ++f) {
        int16_t a = samples[(f - 1) * size_t(channels)], b = samples[f * size_t(channels)];
        // Zero counts as positive, so a sample touching 0 between positive ones adds nothing. A
        // period crosses twice: 440 crossings in 0.5 s make 440 Hz.
        if ((a < 0) != (b < 0)) ++crossings;
    }
    double seconds = double(to - from) / rate;
    return seconds > 0 ? crossings / 2.0 / seconds : 0;
}

bool ReadWav(const std::string& path, WavData* out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields are read at fixed offsets of a 44-byte header. A file that cannot be opened gives
    // no bytes and fails here too.
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return false;
    auto u16 = [&](size_t at) { return int(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    out->channels = u16(22);
    out->rate = int(u32(24));
    if (u16(34) != 16) return false;
    // A stated size larger than the file is cut to the bytes present, and an odd last byte is
    // dropped.
    size_t data = std::min<size_t>(u32(40), bytes.size() - 44);
    out->samples.resize(data / 2);
    for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = int16_t(u16(44 + 2 * i));
    return true;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
