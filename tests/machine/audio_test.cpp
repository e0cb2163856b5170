// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card's WAV writer: paced by machine time, header finished on close; the host probe.
#include "tests/machine/machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "machine/audio.h"
#include "machine/ports.h"
#include "machine/runtime.h"
#include "tests/support/files.h"

namespace {

void WaitRetrace() {
    while (inp(0x3DA) & 8) {
    }
    while (!(inp(0x3DA) & 8)) {
    }
}

// Left: the frame number; right: its negation.
void Counter(void* user, int16_t* samples, int frames) {
    auto* next = static_cast<int*>(user);
    for (int i = 0; i < frames; ++i, ++*next) {
        samples[i * 2] = int16_t(*next);
        samples[i * 2 + 1] = int16_t(-*next);
    }
}

// Whether SDL's ALSA hot-plug thread runs; a thread is named, and leaves the thread list, a
// moment after it starts or ends, so the answer is `running` if that comes within a second.
bool HotPlugThreadRuns(bool running) {
    for (int tries = 0; tries < 100; ++tries) {
        bool found = false;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "SDLHotplugALSA") found = true;
        }
        if (found == running) return found;
        usleep(10000);
    }
    return !running;
}

}  // namespace

TEST_F(MachineTest, WavWriterFollowsMachineTime) {
    testsupport::ScratchFolder scratch("machine_wav_");
    std::string path = scratch.File("out.wav");
    MachineConfig config;
    config.wavPath = path;
    PowerOn(config);
    ASSERT_STREQ(AudioWavPath(), path.c_str());
    int next = 0;
    AudioFormat format;
    format.rate = 22050;
    format.channels = 2;
    format.bufferFrames = 500;
    WaitRetrace();   // the sink opens at refresh 1
    ASSERT_EQ(AudioOpen(AudioSink::Wav, format, Counter, &next), 1);
    EXPECT_EQ(AudioOpen(AudioSink::Wav, format, Counter, &next), 0);   // one sink at a time
    for (int i = 0; i < 60; ++i) WaitRetrace();
    EXPECT_EQ(next, 22050);   // one second of frames, pulled as time passed
    AudioClose();
    AudioClose();

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 44u + 22050u * 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Rd32(&file[4]), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Rd16(&file[20]), 1);       // PCM
    EXPECT_EQ(Rd16(&file[22]), 2);       // channels
    EXPECT_EQ(Rd32(&file[24]), 22050u);
    EXPECT_EQ(Rd32(&file[28]), 22050u * 4);
    EXPECT_EQ(Rd16(&file[32]), 4);
    EXPECT_EQ(Rd16(&file[34]), 16);
    EXPECT_EQ(Rd32(&file[40]), 22050u * 4);
    EXPECT_EQ(int16_t(Rd16(&file[44 + 4 * 1000])), 1000);
    EXPECT_EQ(int16_t(Rd16(&file[44 + 4 * 1000 + 2])), -1000);
}

// The host's answer is the test's own: SDL is told of a sound driver that does not exist, so no
// sound server that comes and goes on this machine can change it.
TEST_F(MachineTest, WavSinkNeedsAPath) {
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    PowerOn();
    EXPECT_EQ(AudioWavPath(), nullptr);
    int next = 0;
    EXPECT_EQ(AudioOpen(AudioSink::Wav, AudioFormat{}, Counter, &next), 0);
    // Without an output device the host sink says so instead of pretending to play.
    EXPECT_FALSE(AudioHostAvailable());
    EXPECT_EQ(AudioOpen(AudioSink::Host, AudioFormat{}, Counter, &next), 0);
    AudioClose();
    unsetenv("SDL_AUDIODRIVER");
}

// And with SDL's dummy driver, which always has its one device, the host sink opens.
TEST_F(MachineTest, HostSinkOpensWhereTheDriverHasADevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PowerOn();
    EXPECT_TRUE(AudioHostAvailable());
    int next = 0;
    EXPECT_EQ(AudioOpen(AudioSink::Host, AudioFormat{}, Counter, &next), 1);
    AudioClose();
    unsetenv("SDL_AUDIODRIVER");
}

// A probe that finds no output device leaves no sound thread behind once the program has waited
// for a key: ALSA's hot-plug thread would wake the process ten times a second.
TEST_F(MachineTest, AProbeThatFindsNoDeviceLeavesNoSoundThreadBehind) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    MachineConfig config;
    config.scriptText = "wait 2\nkey a\n";
    PowerOn(config);
    bool available = AudioHostAvailable();
    unsetenv("SDL_AUDIODRIVER");
    if (available) GTEST_SKIP() << "this host has a sound output";
    if (!HotPlugThreadRuns(true)) GTEST_SKIP() << "SDL's ALSA driver is not what the probe ran";
    EXPECT_EQ(DosGetch(), 'a');
    EXPECT_FALSE(HotPlugThreadRuns(false));
}
