// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the sound tests: a machine with the WAV device, machine time, the written WAV.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A headless machine on the virtual clock whose WAV device writes to `wavPath`.
class PoweredMachine {
public:
    PoweredMachine(const std::string& wavPath, const std::string& script = "");
    ~PoweredMachine();
};

// Lets `ms` milliseconds of machine time pass.
void WaitMs(uint32_t ms);

struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;   // interleaved

    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    // Root mean square of channel `channel` (-1: all) over [fromMs, toMs) of the file.
    double Rms(double fromMs, double toMs, int channel = -1) const;
    // The fundamental estimated from the zero crossings of the first channel in [fromMs, toMs).
    double Frequency(double fromMs, double toMs) const;
};

bool ReadWav(const std::string& path, WavData* out);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
