// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card in a browser: the host output is an AudioWorklet (web_audio.js) that the page
// feeds with blocks mixed by the callback. The callback runs from the page's events only while
// the program waits, so it never overlaps the program and the lock has nothing to do. A page
// writes no files: there is no WAV writer.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio_out.h"
#include "machine/audio.h"

// web_audio.js
extern "C" {
int jq_web_audio_available();
int jq_web_audio_open(int rate, int channels, int frames);
void jq_web_audio_close();
}

namespace machine {
namespace {

bool g_open = false;
AudioFormat g_format;
AudioCallback g_callback = nullptr;
void* g_user = nullptr;
std::vector<int16_t> g_block;
std::vector<float> g_planar;   // the left channel's frames, the right's, the loudest sample

}  // namespace

void AudioConfigure(const std::string&) {}
void AudioAdvance(Ticks) {}
void AudioIdle() {}

}  // namespace machine

// The page asks for the next `frames` frames of the mix: the left channel's samples (-1 to 1),
// the right's (the same for mono), then the largest magnitude among them.
extern "C" EMSCRIPTEN_KEEPALIVE const float* jq_web_audio_mix(int frames) {
    using namespace machine;
    size_t n = size_t(std::max(frames, 0)), channels = size_t(g_format.channels);
    g_block.assign(n * channels, 0);
    if (g_open && n > 0) g_callback(g_user, g_block.data(), frames);
    g_planar.resize(2 * n + 1);
    float peak = 0;
    for (size_t k = 0; k < n; ++k) {
        float left = g_block[k * channels] / 32768.0f, right = g_block[k * channels + channels - 1] / 32768.0f;
        g_planar[k] = left;
        g_planar[n + k] = right;
        peak = std::max(peak, std::max(std::abs(left), std::abs(right)));
    }
    g_planar[2 * n] = peak;
    return g_planar.data();
}

int AudioOpen(AudioSink sink, const AudioFormat& format, AudioCallback callback, void* user) {
    using namespace machine;
    if (g_open || sink != AudioSink::Host || callback == nullptr || format.rate <= 0 || format.channels < 1 ||
        format.channels > 2 || format.bufferFrames <= 0)
        return 0;
    g_format = format;
    g_callback = callback;
    g_user = user;
    if (!jq_web_audio_open(format.rate, format.channels, format.bufferFrames)) return 0;
    g_open = true;
    return 1;
}

void AudioClose() {
    if (!machine::g_open) return;
    jq_web_audio_close();
    machine::g_open = false;
}

void AudioLock() {}
void AudioUnlock() {}
const char* AudioWavPath() { return nullptr; }
bool AudioWavWritable() { return false; }
bool AudioHostAvailable() { return jq_web_audio_available() != 0; }
