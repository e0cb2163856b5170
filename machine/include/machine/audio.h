// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card: the machine pulls interleaved signed 16-bit samples from a callback.
#pragma once
#include <cstdint>

using AudioCallback = void (*)(void* user, int16_t* samples, int frames);

struct AudioFormat {
    int rate = 44100;
    int channels = 2;
    int bufferFrames = 2048;
};

enum class AudioSink { Host, Wav };

// Opens the host's audio output, or the WAV writer of JQ_WAV (paced by machine time).
// Returns 1 when the sink plays, 0 when it cannot be opened. One sink at a time.
int AudioOpen(AudioSink sink, const AudioFormat& format, AudioCallback callback, void* user);
void AudioClose();                 // harmless when closed; finishes the WAV file
void AudioLock();                  // the callback does not run between Lock and Unlock
void AudioUnlock();
const char* AudioWavPath();        // JQ_WAV, or nullptr
bool AudioWavWritable();           // JQ_WAV names a file that can be written
bool AudioHostAvailable();         // an output device can be opened
