// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card in a browser: the host output is an AudioWorklet (web_audio.js) that the page
// feeds with blocks mixed by the callback. The callback runs from the page's events only while
// the program waits, so it never overlaps the program and the lock has nothing to do. A page
// writes no files: there is no WAV writer.
#include <emscripten/emscripten.h>

#include <algorithm>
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

}  // namespace

void AudioConfigure(const std::string&) {}
void AudioAdvance(Ticks) {}
void AudioIdle() {}

}  // namespace machine

// The page asks for the next `frames` frames of the mix, interleaved.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* jq_web_audio_mix(int frames) {
    using namespace machine;
    g_block.assign(size_t(std::max(frames, 0)) * g_format.channels, 0);
    if (g_open && frames > 0) g_callback(g_user, g_block.data(), frames);
    return g_block.data();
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
