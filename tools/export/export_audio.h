// SPDX-License-Identifier: GPL-2.0-or-later
// A module rendered for the web: libopenmpt mixes it, libvorbis encodes it into an Ogg file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int EXPORT_AUDIO_RATE = 44100;

struct ExportAudioResult {
    double seconds = 0;        // length written
    double moduleSeconds = 0;  // one pass of the module, as libopenmpt estimates it
    bool cut = false;          // the limit ended the file before the tune's end
};

// Renders the tune once through, to its end or to where it would loop back, as 44.1 kHz stereo
// Ogg Vorbis into `path`; at most `maxSeconds` when that is above 0 (the last half second then
// fades out). False, with a one-line reason, when libopenmpt cannot read the module or the file
// cannot be written.
bool ExportModuleAudio(const uint8_t* module, size_t length, const std::string& path, double maxSeconds,
                       ExportAudioResult* result, std::string* error);
