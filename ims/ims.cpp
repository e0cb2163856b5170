// SPDX-License-Identifier: GPL-2.0-or-later
// The kit's start and close: device detection, the setup screen, and the output it opens.
#include <cmath>
#include <cstdlib>

#include "ims/ims.h"
#include "ims/player.h"
#include "ims/setup_screen.h"
#include "machine/audio.h"

namespace {

// Points to a string literal, so it stays valid after the local device list in ImsInit is gone.
const char* g_deviceName = nullptr;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The amplification in percent as the mixer's master gain in millibel (100 % is 0).
int32_t GainMillibel(int amplify) {
    // Zero has no logarithm, so silence is given as -100 dB.
    if (amplify <= 0) return -10000;
    // 200 % gives 602 and 50 % gives -602.
    return int32_t(std::lround(2000.0 * std::log10(amplify / 100.0)));
}

// `out` needs room for three entries. "None" is added last without a condition, so the list is
// never empty.
int DetectDevices(ImsDeviceEntry* out) {
    int count = 0;
    if (const char* path = AudioWavPath(); path && AudioWavWritable()) out[count++] = {ImsDeviceKind::Wav, "Wave file writer", path};
    if (AudioHostAvailable()) out[count++] = {ImsDeviceKind::Host, "Host audio output", nullptr};
    out[count++] = {ImsDeviceKind::None, "None", "no sound"};
    return count;
}

}  // namespace

void ImsFillDefaults(ImsInitRecord* record) {
    if (!record) return;
    *record = ImsInitRecord{0, 1, 44100, 1, 1, 1, 100, 100, 0, 0, 0, 8192, 0};
}

int ImsInit(ImsInitRecord* record) {
    if (!record) return 0;
    ImsClose();
    ImsDeviceEntry devices[3];
    int count = 0;
    if (record->noSound) {
        devices[count++] = {ImsDeviceKind::None, "None", "no sound"};
    } else {
        count = DetectDevices(devices);
    }
    // Without the setup screen the first entry is used: the wave writer if present, then host
    // audio, then "None".
    int chosen = 0;
    // IMSSETUP counts by being set, whatever its value.
    bool screen = !record->noSound && (record->setupScreen || std::getenv("IMSSETUP"));
    if (screen && !ImsSetupScreen(devices, count, &chosen, record)) return 0;

    // Read only after the setup screen, which may have changed the record.
    ImsOutput output;
    output.rate = Clamp(record->rate, 8000, 96000);
    output.channels = record->stereo ? 2 : 1;
    output.bits16 = record->bits16 ? 1 : 0;
    output.filterLength = record->interpolation ? 8 : 1;
    output.gainMillibel = GainMillibel(Clamp(record->amplify, 0, 800));
    output.separation = Clamp(record->panning, 0, 200);
    // A reserve larger than the buffer gives a negative difference, which becomes 64 frames.
    output.frames = Clamp(record->bufferSize - record->bufferReserve, 64, 65536);
    if (!PlayerOpen(devices[chosen].kind, output)) return 0;
    g_deviceName = devices[chosen].name;
    return 1;
}

void ImsClose() {
    PlayerClose();
    g_deviceName = nullptr;
}

const char* ImsDeviceName() { return g_deviceName; }
