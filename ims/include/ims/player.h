// SPDX-License-Identifier: GPL-2.0-or-later
// The kit's mixer: the open output and the module its callback renders.
#pragma once
#include <cstdint>

enum class ImsDeviceKind { Wav, Host, None };

struct ImsOutput {
    int rate;
    int channels;          // 1 or 2
    int bits16;            // 0: samples quantised to 8 bit
    int filterLength;      // libopenmpt interpolation filter taps: 1, 2, 4 or 8
    int32_t gainMillibel;
    int separation;        // stereo separation, percent
    int frames;            // frames per callback
};

// Opens the device for the output. 1 when ready ("None" always is).
int PlayerOpen(ImsDeviceKind kind, const ImsOutput& output);
void PlayerClose();        // stops and closes; harmless when closed

// The mixer library's one-time set-up (its first module takes a few hundredths of a second
// longer than the others), done on the first call; the next calls do nothing. 1 when the
// library is set up, 0 when it refused the module that sets it up.
int PlayerWarmUp();

// The mixer's callback, for the devices and for measuring the mix.
void PlayerMix(void* user, int16_t* samples, int frames);
