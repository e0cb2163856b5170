// SPDX-License-Identifier: GPL-2.0-or-later
// The kit: record defaults, the memory file, the XM loader, output settings and the setup screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ims/ims.h"
#include "ims/player.h"
#include "machine/memory.h"
#include "machine/text_screen.h"
#include "tests/support/files.h"
#include "tests/support/sound.h"
#include "tests/support/test_xm.h"

namespace {

// The record is filled with 0x55 first, so a field that ImsFillDefaults left alone would keep that
// pattern instead of passing as zero.
ImsInitRecord Defaults() {
    ImsInitRecord record;
    std::memset(&record, 0x55, sizeof record);
    ImsFillDefaults(&record);
    return record;
}

// With the setup screen off, ImsInit goes ahead without taking keys, as long as IMSSETUP is not
// set in the environment.
ImsInitRecord Quiet() {
    ImsInitRecord record = Defaults();
    record.setupScreen = 0;
    return record;
}

// Loads from the first `length` bytes only, which lets a caller present a file cut short without
// copying it. The memory file is destroyed before the return, so whatever the tests do with the
// module afterwards happens without it.
int Load(ImsModule* module, const std::vector<uint8_t>& bytes, size_t length) {
    ImsMemFile* file = ImsMemCreate();
    EXPECT_EQ(ImsMemOpen(file, bytes.data(), length), 1);
    int result = ImsLoadXm(module, file);
    ImsMemDestroy(file);
    return result;
}

// The size check comes first because memcmp goes over the whole record as 13 integers: an added
// field must fail here rather than be left out of the comparison.
TEST(ImsRecord, DefaultsAreTheTable) {
    ImsInitRecord r = Defaults();
    int32_t expected[13] = {0, 1, 44100, 1, 1, 1, 100, 100, 0, 0, 0, 8192, 0};
    ASSERT_EQ(sizeof r, sizeof expected);
    EXPECT_EQ(std::memcmp(&r, expected, sizeof expected), 0);
}

TEST(ImsMemFile, ReadsStopAtTheLengthAndLeaveTheBuffer) {
    uint8_t buffer[16];
    // Each byte holds its own index, so a value read back tells which position it came from.
    for (int i = 0; i < 16; ++i) buffer[i] = uint8_t(i);
    ImsMemFile* file = ImsMemCreate();
    ASSERT_NE(file, nullptr);
    uint8_t out[16] = {};
    EXPECT_EQ(ImsMemRead(file, out, 4), 0u);   // not open yet
    ASSERT_EQ(ImsMemOpen(file, buffer, 10), 1);
    EXPECT_EQ(ImsMemRead(file, out, 4), 4u);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(ImsMemRead(file, out, 16), 6u);   // only up to the length, not the buffer's end
    EXPECT_EQ(out[5], 9);
    EXPECT_EQ(ImsMemRead(file, out, 1), 0u);
    // The length is 10, so 11 is refused while 8 is accepted and leaves two bytes to read.
    EXPECT_EQ(ImsMemSeek(file, 11), 0);
    EXPECT_EQ(ImsMemSeek(file, 8), 1);
    EXPECT_EQ(ImsMemRead(file, out, 16), 2u);
    // Closing twice must do no harm, and a closed file reads nothing, just like one that was never
    // opened.
    ImsMemClose(file);
    ImsMemClose(file);
    EXPECT_EQ(ImsMemRead(file, out, 1), 0u);
    ImsMemDestroy(file);
    EXPECT_EQ(buffer[9], 9);   // a stack buffer: freeing it would have crashed
}

TEST(ImsLoader, AcceptsAWholeXmAndRefusesEveryCutOfIt) {
    std::vector<uint8_t> xm = WriteXm(ToneThenSilence(49));
    ImsModule module{nullptr, 0};
    ASSERT_EQ(Load(&module, xm, xm.size()), 0);
    EXPECT_NE(module.module, nullptr);
    EXPECT_EQ(ImsLiveModules(), 1);
    ImsFree(&module);
    EXPECT_EQ(module.module, nullptr);
    EXPECT_EQ(ImsLiveModules(), 0);

    // Each shorter length, from nothing up to one byte missing, must fail with a negative result.
    // No ImsFree follows, so the live count of 0 after the loop shows that a refused load cleans
    // up after itself.
    for (size_t length = 0; length < xm.size(); ++length) {
        int result = Load(&module, xm, length);
        EXPECT_LT(result, 0) << "cut at " << length;
        EXPECT_EQ(module.module, nullptr);
    }
    EXPECT_EQ(ImsLiveModules(), 0);
}

TEST(ImsLoader, RefusesOtherFormatsAndDamage) {
    std::vector<uint8_t> whole = WriteXm(ToneThenSilence(49));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, IMS_ERROR_NOT_XM});
    std::vector<uint8_t> lower = whole;
    lower[0] = 'e';
    cases.push_back({"signature in other case", lower, IMS_ERROR_NOT_XM});
    // A ProTracker file carries its M.K. mark at offset 1080. It lacks the XM signature at the
    // start, so it counts as another format and not as a damaged XM.
    std::vector<uint8_t> mod(2000, 0);
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    cases.push_back({"a ProTracker module", mod, IMS_ERROR_NOT_XM});
    std::vector<uint8_t> patternTooLong = whole;
    // An XM file has 60 bytes before the header size field, and that size, 276 here, counts from
    // the field itself. The first pattern header therefore starts at 336, with its packed size in
    // the two bytes at offset 7.
    size_t firstPattern = 60 + 276;
    patternTooLong[firstPattern + 7] = 0xFF;   // packed size past the end
    patternTooLong[firstPattern + 8] = 0xFF;
    cases.push_back({"pattern larger than the file", patternTooLong, IMS_ERROR_DAMAGED});
    std::vector<uint8_t> headerTooLong = whole;
    // The size is a little-endian 32-bit number, so 0x10 in its third byte adds 0x100000.
    headerTooLong[60 + 2] = 0x10;              // header size of a megabyte
    cases.push_back({"header larger than the file", headerTooLong, IMS_ERROR_DAMAGED});
    std::vector<uint8_t> sampleTooLong = whole;
    // Counts back from the end of the file: the last 32 bytes are the sample data, and the 40
    // before them its header, which begins with the sample length. This depends on the test tune
    // having one short sample stored last.
    size_t sampleHeader = whole.size() - 32 - 40;
    sampleTooLong[sampleHeader + 1] = 0x40;    // sample length grows by 16 KiB
    cases.push_back({"sample longer than the file", sampleTooLong, IMS_ERROR_DAMAGED});
    std::vector<uint8_t> noChannels = whole;
    // The channel count sits 8 bytes after the header size field, at 60 + 8.
    noChannels[68] = 0;
    cases.push_back({"no channels", noChannels, IMS_ERROR_DAMAGED});
    std::vector<uint8_t> trailing = whole;
    trailing.resize(trailing.size() + 100, 0xAA);
    cases.push_back({"bytes after the last sample", trailing, 0});

    for (const Case& c : cases) {
        ImsModule module{nullptr, 0};
        EXPECT_EQ(Load(&module, c.bytes, c.bytes.size()), c.expected) << c.what;
        // The module pointer must be set exactly when the load succeeds, so a refused file leaves
        // it null and the ImsFree below gets an empty module.
        EXPECT_EQ(module.module != nullptr, c.expected == 0) << c.what;
        ImsFree(&module);
    }
    ImsModule module{nullptr, 0};
    // A null file and one created but not opened are both the caller's error, reported apart from
    // anything wrong in the data.
    EXPECT_EQ(ImsLoadXm(&module, nullptr), IMS_ERROR_ARGUMENT);
    ImsMemFile* closed = ImsMemCreate();
    EXPECT_EQ(ImsLoadXm(&module, closed), IMS_ERROR_ARGUMENT);
    ImsMemDestroy(closed);
}

// Runs without a machine or ImsInit: upload and play must report failure with 0, both for an empty
// module and for a loaded one. Freeing and closing are each done twice to show that a repeat has
// no effect.
TEST(ImsPlayer, StopFreeAndSetLoopingAreHarmlessWhenNothingPlays) {
    ImsModule empty{nullptr, 0};
    ImsStop();
    ImsFree(&empty);
    ImsSetLooping(1);
    EXPECT_EQ(ImsUpload(&empty), 0);
    EXPECT_EQ(ImsPlay(&empty), 0);

    std::vector<uint8_t> xm = WriteXm(ToneThenSilence(49));
    ImsModule module{nullptr, 0};
    ASSERT_EQ(Load(&module, xm, xm.size()), 0);
    EXPECT_EQ(ImsUpload(&module), 0);   // no device yet
    EXPECT_EQ(ImsPlay(&module), 0);
    ImsFree(&module);
    ImsFree(&module);
    ImsClose();
    ImsClose();
}

// The setup screen's idle work: the module that sets the mixer library up is one it takes.
TEST(ImsPlayer, WarmUpSetsTheLibraryUpOnce) {
    // The second call must succeed as well, and the module used for the warm-up must not stay in
    // the live count.
    EXPECT_EQ(PlayerWarmUp(), 1);
    EXPECT_EQ(PlayerWarmUp(), 1);
    EXPECT_EQ(ImsLiveModules(), 0);
}

// The kit renders from its own copy: the file's bytes may go away once the module is loaded.
TEST(ImsPlayer, PlaysAfterTheFileBytesAreGone) {
    testsupport::ScratchFolder dir{"ims-test-"};
    std::string wav = dir.File("out.wav");
    {
        PoweredMachine machine(wav);
        ImsInitRecord record = Quiet();
        ASSERT_NE(ImsInit(&record), 0);
        EXPECT_STREQ(ImsDeviceName(), "Wave file writer");
        std::vector<uint8_t>* bytes = new std::vector<uint8_t>(WriteXm(ToneThenSilence(49)));
        ImsModule module{nullptr, 0};
        ASSERT_EQ(Load(&module, *bytes, bytes->size()), 0);
        // The bytes are overwritten before they are freed, so a player still reading them would
        // more likely play noise than go on sounding right from stale memory.
        std::fill(bytes->begin(), bytes->end(), 0xCC);
        delete bytes;
        ASSERT_NE(ImsUpload(&module), 0);
        ASSERT_NE(ImsPlay(&module), 0);
        // Long enough for all three stretches checked below: the tone in the first second, the
        // silence in the next, and the time after the module's end.
        WaitMs(2500);
        ImsFree(&module);
        ImsClose();
    }
    // The WAV is read only after ImsClose and the end of the machine's scope, once its header and
    // samples are complete.
    WavData data;
    ASSERT_TRUE(ReadWav(wav, &data));
    EXPECT_GT(data.Rms(100, 900), 1000);
    // Note 49 plays a sample at 8363 Hz, and one wave of the tone is 32 samples long, which gives
    // about 261 Hz.
    EXPECT_NEAR(data.Frequency(100, 900), 8363.0 / 32, 10);
    EXPECT_LT(data.Rms(1100, 1900), 10);
    EXPECT_LT(data.Rms(2100, 2400), 10);   // looping was not asked for: silent after its end
}

// Looping asked for after a module already ran out starts it over instead of leaving it silent.
TEST(ImsPlayer, LoopingAfterTheEndStartsTheModuleOver) {
    testsupport::ScratchFolder dir{"ims-test-"};
    std::string wav = dir.File("out.wav");
    {
        PoweredMachine machine(wav);
        ImsInitRecord record = Quiet();
        ASSERT_NE(ImsInit(&record), 0);
        std::vector<uint8_t> bytes = WriteXm(ToneThenSilence(49));
        ImsModule module{nullptr, 0};
        ASSERT_EQ(Load(&module, bytes, bytes.size()), 0);
        ASSERT_NE(ImsUpload(&module), 0);
        ASSERT_NE(ImsPlay(&module), 0);
        WaitMs(2500);
        // By now the module has run out and is silent. Restarted at about 2500 ms, its one second
        // of tone covers the 2600 to 3300 window measured below.
        ImsSetLooping(1);
        WaitMs(1000);
        ImsFree(&module);
        ImsClose();
    }
    WavData data;
    ASSERT_TRUE(ReadWav(wav, &data));
    EXPECT_LT(data.Rms(2100, 2400), 10);
    EXPECT_GT(data.Rms(2600, 3300), 1000);
}

// What the record asks of the output shows in the WAV.
TEST(ImsPlayer, HonoursTheRecordsOutputSettings) {
    struct Case {
        const char* what;
        int32_t rate, bits16, stereo, amplify, panning;
        uint8_t samplePanning;
    };
    const Case cases[] = {
        {"defaults", 44100, 1, 1, 100, 100, 128},
        {"8 bit", 44100, 0, 1, 100, 100, 128},
        {"mono 22 kHz", 22050, 1, 0, 100, 100, 128},
        {"double amplification", 44100, 1, 1, 200, 100, 128},
        {"half amplification", 44100, 1, 1, 50, 100, 128},
        {"left sample, full separation", 44100, 1, 1, 100, 100, 0},
        {"left sample, no separation", 44100, 1, 1, 100, 0, 0},
    };
    // The level at normal amplification, which the later amplification rows are divided by. Rows
    // with centred panning, stereo and amplify 100 set it, so at least one of them must stay ahead
    // of the rows with another amplification.
    double reference = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchFolder dir{"ims-test-"};
        std::string wav = dir.File("out.wav");
        {
            PoweredMachine machine(wav);
            ImsInitRecord record = Quiet();
            record.rate = c.rate;
            record.bits16 = c.bits16;
            record.stereo = c.stereo;
            record.amplify = c.amplify;
            record.panning = c.panning;
            ASSERT_NE(ImsInit(&record), 0);
            TestXm tune = ToneThenSilence(49);
            tune.samplePanning = c.samplePanning;
            std::vector<uint8_t> xm = WriteXm(tune);
            ImsModule module{nullptr, 0};
            ASSERT_EQ(Load(&module, xm, xm.size()), 0);
            ASSERT_NE(ImsUpload(&module), 0);
            ASSERT_NE(ImsPlay(&module), 0);
            WaitMs(1000);
            ImsFree(&module);
            ImsClose();
        }
        WavData data;
        ASSERT_TRUE(ReadWav(wav, &data));
        EXPECT_EQ(data.rate, c.rate);
        EXPECT_EQ(data.channels, c.stereo ? 2 : 1);
        // One second of playing should give about as many frames as the rate, give or take 2
        // percent.
        EXPECT_NEAR(double(data.Frames()), c.rate, c.rate / 50.0);
        double level = data.Rms(100, 900);
        EXPECT_GT(level, 500);
        // The samples are read back as 16-bit values, so 8-bit output shows as a low byte of zero
        // in every one. A single sample with low bits set is enough to prove the finer output.
        bool coarse = true;
        for (int16_t s : data.samples) coarse = coarse && (s & 0xFF) == 0;
        EXPECT_EQ(coarse, c.bits16 == 0);
        if (c.samplePanning == 128 && c.amplify == 100 && c.stereo) reference = level;
        if (c.amplify != 100) {
            // Amplify 200 should give a ratio near 2.0, and 50 one near 0.5.
            EXPECT_NEAR(level / reference, c.amplify / 100.0, 0.05);
        }
        if (c.samplePanning == 0) {
            double left = data.Rms(100, 900, 0), right = data.Rms(100, 900, 1);
            // The sample is panned hard left. At separation 0 both channels must still be equally
            // loud; at 100 the right one must stay under a tenth of the left.
            if (c.panning == 0) {
                EXPECT_NEAR(right / left, 1.0, 0.02);
            } else {
                EXPECT_LT(right, left * 0.1);
            }
        }
    }
}

// On the virtual clock the same steps write the same WAV, byte for byte.
TEST(ImsPlayer, TheSameStepsWriteTheSameWav) {
    std::vector<uint8_t> written[2];
    for (std::vector<uint8_t>& bytes : written) {
        testsupport::ScratchFolder dir{"ims-test-"};
        std::string wav = dir.File("out.wav");
        {
            // The two Returns take the setup screen through to the start, so its waiting time is
            // part of what must repeat exactly.
            PoweredMachine machine(wav, "key Return Return");
            ImsInitRecord record = Defaults();
            ASSERT_NE(ImsInit(&record), 0);
            std::vector<uint8_t> xm = WriteXm(ToneThenSilence(49));
            ImsModule module{nullptr, 0};
            ASSERT_EQ(Load(&module, xm, xm.size()), 0);
            ASSERT_NE(ImsUpload(&module), 0);
            ASSERT_NE(ImsPlay(&module), 0);
            ImsSetLooping(1);
            WaitMs(700);
            ImsFree(&module);
            ImsClose();
        }
        std::ifstream in(wav, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // 44 bytes of header plus half a second of 16-bit stereo at 44100 Hz. Without this lower
        // bound, two empty or missing files would compare equal and pass.
        ASSERT_GT(bytes.size(), 44u + 44100u * 4 / 2);
    }
    EXPECT_TRUE(written[0] == written[1]);
}

// With the host's output the callback runs on the audio thread: starting, stopping and freeing
// modules while it mixes must not race it (the sanitizer build watches this one).
TEST(ImsPlayer, HostOutputSurvivesQuickChanges) {
    testsupport::ScratchFolder dir{"ims-test-"};
    // Down moves to the second entry of the device list. Which device that is depends on the host,
    // hence the name check after ImsInit.
    PoweredMachine machine(dir.File("out.wav"), "key Down Return Return");
    ImsInitRecord record = Defaults();
    // Far below the default of 8192, so the callback comes round more often and meets more of the
    // changes made in the loop.
    record.bufferSize = 256;
    ASSERT_NE(ImsInit(&record), 0);
    if (std::strcmp(ImsDeviceName(), "Host audio output") != 0) {
        ImsClose();
        GTEST_SKIP() << "no host audio output here";
    }
    std::vector<uint8_t> xm = WriteXm(ToneThenSilence(49));
    ImsModule module{nullptr, 0};
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(Load(&module, xm, xm.size()), 0);
        ASSERT_NE(ImsUpload(&module), 0);
        ASSERT_NE(ImsPlay(&module), 0);
        ImsSetLooping(1);
        // A real sleep and not WaitMs, because the callback runs on a host thread that needs real
        // time to get into the mixing.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        // Odd rounds stop the module before freeing it; even rounds free it while it is still
        // playing.
        if (i % 2) ImsStop();
        ImsFree(&module);
    }
    EXPECT_EQ(ImsLiveModules(), 0);
    ImsClose();
}

// Returns the whole file as one string, or an empty one if it cannot be opened, in which case the
// searches for expected words fail.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text cell is two bytes, the character and then its attribute. Only the character counts here:
// a space or a 0 is blank whatever its colour.
bool TextScreenBlank() {
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    for (int i = 0; i < kTextColumns * kTextRows; ++i)
        if (cells[2 * i] != ' ' && cells[2 * i] != 0) return false;
    return true;
}

TEST(ImsSetupScreen, KeysChooseStartOrQuit) {
    // The first Return takes the highlighted device and moves on to the settings, the second
    // starts. Left and Right change the highlighted setting: Right on the mixing rate goes from
    // 44100 to 48000, and two Downs reach Stereo, where Left turns it off.
    struct Case {
        const char* keys;
        int result;
        const char* device;
        int32_t rate;
        int32_t stereo;
    };
    const Case cases[] = {
        {"key Return Return", 1, "Wave file writer", 44100, 1},
        {"key Esc Esc", 0, nullptr, 0, 0},
        {"key Return Esc Esc", 0, nullptr, 0, 0},
        {"key Esc Return Return", 1, "Wave file writer", 44100, 1},   // one Esc does not quit
        {"key Up Return Return", 1, "None", 44100, 1},                // the list wraps to its end
        {"key Return Right Return", 1, "Wave file writer", 48000, 1},
        {"key Return Down Down Left Return", 1, "Wave file writer", 44100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testsupport::ScratchFolder dir{"ims-test-"};
        PoweredMachine machine(dir.File("out.wav"), c.keys);
        ImsInitRecord record = Defaults();
        EXPECT_EQ(ImsInit(&record) != 0, c.result == 1);
        // The setup screen must leave no text behind, whether the user started or quit.
        EXPECT_TRUE(TextScreenBlank());
        if (c.result) {
            EXPECT_STREQ(ImsDeviceName(), c.device);
            // ImsInit writes the choices back into the caller's record, which is where the program
            // learns of them.
            EXPECT_EQ(record.rate, c.rate);
            EXPECT_EQ(record.stereo, c.stereo);
        } else {
            EXPECT_EQ(ImsDeviceName(), nullptr);
        }
        // Also called after the user quit and ImsInit returned 0, so closing must cope with a kit
        // that never started.
        ImsClose();
    }
}

TEST(ImsSetupScreen, ShowsDevicesAndOnlyTheSettingsThePlayerHonours) {
    testsupport::ScratchFolder dir{"ims-test-"};
    std::string shot = dir.File("screen.txt");
    {
        // The script waits before it writes the screen to the file, so that the device list and
        // settings are drawn by then. Only after that do the Returns leave the screen.
        PoweredMachine machine(dir.File("out.wav"), "sleep 100\nscreen " + shot + "\nkey Return Return\n");
        ImsInitRecord record = Defaults();
        EXPECT_NE(ImsInit(&record), 0);
        ImsClose();
    }
    std::string text = ReadText(shot);
    for (const char* expected : {"Indoor Music System", "Wave file writer", "None", "Mixing rate", "44100 Hz",
                                 "16 bit", "Stereo", "Interpolation", "Amplify", "Panning", "8192", "Esc"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Settings that the player does not act on must not be listed at all.
    for (const char* absent : {"Reverb", "Chorus", "Surround"}) EXPECT_EQ(text.find(absent), std::string::npos);
}

// Esc Esc quits the setup screen, so a result of 0 proves that the screen came up, and 1 that it
// was skipped and the keys were left alone. The last row shows that noSound wins over both ways of
// asking for the screen.
TEST(ImsSetupScreen, ShownWhenAskedForOrWhenImssetupIsSet) {
    struct Case {
        int32_t noSound, setupScreen;
        bool environment;
        int result;        // with Esc Esc waiting in the key buffer
        const char* device;
    };
    const Case cases[] = {
        {0, 1, false, 0, nullptr},
        {0, 0, false, 1, "Wave file writer"},
        {0, 0, true, 0, nullptr},
        {1, 1, true, 1, "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noSound << c.setupScreen << c.environment);
        // Each case sets or clears the variable itself, so a value from the shell that runs the
        // tests cannot change the outcome.
        if (c.environment) setenv("IMSSETUP", "1", 1);
        else unsetenv("IMSSETUP");
        testsupport::ScratchFolder dir{"ims-test-"};
        PoweredMachine machine(dir.File("out.wav"), "key Esc Esc");
        ImsInitRecord record = Defaults();
        record.noSound = c.noSound;
        record.setupScreen = c.setupScreen;
        EXPECT_EQ(ImsInit(&record) != 0, c.result == 1);
        if (c.device) {
            EXPECT_STREQ(ImsDeviceName(), c.device);
        }
        ImsClose();
        // Cleared again because the environment is shared by the whole process: left set, it would
        // bring up the setup screen in later tests that expect none.
        unsetenv("IMSSETUP");
    }
}

// Up from the first entry wraps to the last one, so this finds the end of the list however many
// devices the host adds.
TEST(ImsDevices, WithoutAWavFileTheListEndsWithNone) {
    PoweredMachine machine("", "key Up Return Return");
    ImsInitRecord record = Defaults();
    ASSERT_NE(ImsInit(&record), 0);
    EXPECT_STREQ(ImsDeviceName(), "None");
    ImsClose();
}

// The folder does not exist, so the file cannot be created. Return takes the first entry, which
// depends on the host, so the test asks only that there is a device and that it is not the WAV
// writer.
TEST(ImsDevices, AWavFileThatCannotBeWrittenIsNotOffered) {
    PoweredMachine machine("no-such-folder/out.wav", "key Return Return");
    ImsInitRecord record = Defaults();
    ASSERT_NE(ImsInit(&record), 0);
    ASSERT_NE(ImsDeviceName(), nullptr);
    EXPECT_STRNE(ImsDeviceName(), "Wave file writer");
    ImsClose();
}

}  // namespace
