// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card: the host's output through SDL2, or a WAV file paced by machine time.
#include "machine/audio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "audio_out.h"
#include "machine/host_files.h"
#include "power.h"

namespace machine {
namespace {

struct Wav {
    FILE* file = nullptr;
    Ticks openedAt = 0;
    int64_t framesWritten = 0;
    uint32_t dataBytes = 0;
};

enum class Open { None, Host, Wav };

Open g_open = Open::None;
std::string g_wavPath;
AudioFormat g_format;
AudioCallback g_callback = nullptr;
void* g_user = nullptr;
SDL_AudioDeviceID g_device = 0;
Wav g_wav;
HostOutputFile g_wavFile;   // renamed over JQ_WAV when the WAV is finished
std::vector<int16_t> g_samples;
bool g_inCallback = false;
int g_hostAvailable = -1;
std::atomic<bool> g_muted{false};

void Le16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Le32(uint8_t* p, uint32_t v) {
    Le16(p, v);
    Le16(p + 2, v >> 16);
}

void WriteHeader() {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    int blockAlign = g_format.channels * 2;
    Le32(h + 4, 36 + g_wav.dataBytes);
    Le32(h + 16, 16);
    Le16(h + 20, 1);   // PCM
    Le16(h + 22, uint32_t(g_format.channels));
    Le32(h + 24, uint32_t(g_format.rate));
    Le32(h + 28, uint32_t(g_format.rate * blockAlign));
    Le16(h + 32, uint32_t(blockAlign));
    Le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Le32(h + 40, g_wav.dataBytes);
    std::fseek(g_wav.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, g_wav.file);
    std::fseek(g_wav.file, 0, SEEK_END);
}

// A WAV that cannot be written ends the run as a wrong setting does: with a word and status 2.
[[noreturn]] void WavFailed(const std::string& why) {
    std::fprintf(stderr, "machine: JQ_WAV: cannot write %s: %s\n", g_wavPath.c_str(), why.c_str());
    g_wavFile.Abandon();
    g_wav = Wav{};
    g_open = Open::None;
    MachineExit(2);
}

void HostCallback(void*, Uint8* stream, int length) {
    if (g_muted) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    int frames = length / (2 * g_format.channels);
    g_callback(g_user, reinterpret_cast<int16_t*>(stream), frames);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// alsa-lib prints its own complaints on stderr when a machine has no sound card; the machine
// reports a missing card by offering no host device instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// SDL's audio stays up once started, until the process ends: shutting it down waits for its
// ALSA hot-plug thread to wake, up to a tenth of a second, which the probe and each close would
// otherwise add.
int InitHostAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return 0;
    snd_lib_error_set_handler(QuietAlsa);
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

bool OpenHost() {
    if (InitHostAudio() != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = g_format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(g_format.channels);
    want.samples = Uint16(std::clamp(g_format.bufferFrames, 64, 32768));  // SDL counts in 16 bits
    want.callback = HostCallback;
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) return false;
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

}  // namespace

void AudioConfigure(const std::string& wavPath) {
    AudioClose();
    g_muted = false;
    g_wavPath = wavPath;
}

void AudioMute() { g_muted = true; }

void AudioAdvance(Ticks now) {
    if (g_open != Open::Wav || g_inCallback) return;
    int64_t due = (now - g_wav.openedAt) * g_format.rate / kTicksPerSecond;
    g_inCallback = true;
    while (g_wav.framesWritten < due) {
        int frames = int(std::min<int64_t>(g_format.bufferFrames, due - g_wav.framesWritten));
        g_samples.assign(size_t(frames) * g_format.channels, 0);
        g_callback(g_user, g_samples.data(), frames);
        if (std::fwrite(g_samples.data(), 2, g_samples.size(), g_wav.file) != g_samples.size())
            WavFailed(std::strerror(errno));
        g_wav.dataBytes += uint32_t(g_samples.size() * 2);
        g_wav.framesWritten += frames;
    }
    g_inCallback = false;
}

// SDL's audio, started only to find that no device opens, is shut down while the program
// waits for a key anyway: ALSA's hot-plug thread would wake the process ten times a second
// for the rest of the run.
void AudioIdle() {
    if (g_hostAvailable == 0 && g_open != Open::Host && SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace machine

int AudioOpen(AudioSink sink, const AudioFormat& format, AudioCallback callback, void* user) {
    using namespace machine;
    if (g_open != Open::None || callback == nullptr || format.rate <= 0 || format.channels < 1 ||
        format.channels > 2 || format.bufferFrames <= 0)
        return 0;
    g_format = format;
    g_callback = callback;
    g_user = user;
    if (sink == AudioSink::Host) {
        if (!OpenHost()) return 0;
        g_open = Open::Host;
        return 1;
    }
    if (g_wavPath.empty()) return 0;
    g_wav = Wav{};
    std::string why;
    if (!g_wavFile.Open(g_wavPath, &why)) return 0;
    g_wav.file = g_wavFile.Stream();
    WriteHeader();
    g_wav.openedAt = ClockNow();
    g_open = Open::Wav;
    return 1;
}

void AudioClose() {
    using namespace machine;
    if (g_open == Open::Host) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    } else if (g_open == Open::Wav) {
        WriteHeader();
        std::string why;
        if (!g_wavFile.Commit(&why)) WavFailed(why);
        g_wav = Wav{};
    }
    g_open = Open::None;
}

void AudioLock() {
    if (machine::g_open == machine::Open::Host) SDL_LockAudioDevice(machine::g_device);
}

void AudioUnlock() {
    if (machine::g_open == machine::Open::Host) SDL_UnlockAudioDevice(machine::g_device);
}

const char* AudioWavPath() { return machine::g_wavPath.empty() ? nullptr : machine::g_wavPath.c_str(); }

bool AudioWavWritable() {
    const std::string& path = machine::g_wavPath;
    if (path.empty()) return false;
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0 && !machine::IsFolder(path);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool AudioHostAvailable() {
    using namespace machine;
    if (g_open == Open::Host) return true;
    if (g_hostAvailable < 0) {
        g_hostAvailable = 0;
        // A headless machine has no speakers unless SDL is told which driver to use: probing
        // the host's sound servers costs a start-up up to a tenth of a second.
        bool wanted = Config().display != DisplayKind::Headless || SDL_getenv("SDL_AUDIODRIVER");
        if (wanted && InitHostAudio() == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 64;   // closing waits for the buffer being played: a short one
            want.callback = [](void*, Uint8* s, int n) { std::memset(s, 0, size_t(n)); };
            SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (d != 0) {
                g_hostAvailable = 1;
                SDL_CloseAudioDevice(d);
            }
        }
    }
    return g_hostAvailable == 1;
}
