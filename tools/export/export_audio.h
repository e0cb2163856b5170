// A module rendered for the web: libopenmpt mixes it, libvorbis encodes it into an Ogg file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int EXPORT_AUDIO_RATE = 44100;

struct ExportAudioResult {
    double seconds = 0;        // length written
    double moduleSeconds = 0;  // one pass of the module, as libopenmpt estimates it
};

// Renders at most `maxSeconds` of the module (its own length when shorter, looping as its
// restart position says otherwise) as 44.1 kHz stereo Ogg Vorbis into `path`. False, with a
// one-line reason, when libopenmpt cannot read the module or the file cannot be written.
bool ExportModuleAudio(const uint8_t* module, size_t length, const std::string& path, double maxSeconds,
                       ExportAudioResult* result, std::string* error);
