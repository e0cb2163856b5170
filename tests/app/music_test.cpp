// SPDX-License-Identifier: GPL-2.0-or-later
// PlayMusic over loose files, heard through the WAV device on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/music.h"
#include "ims/ims.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "tests/support/files.h"
#include "tests/support/sound.h"
#include "tests/support/test_xm.h"

namespace {

// C-4 plays a sample at 8363 Hz, so a 32-sample wave repeats 8363 / 32 = 261.3 times a second. An
// octave up doubles that to 522.7. The tolerances of 10 and 15 Hz below cannot confuse the two.
constexpr double kLow = 8363.0 / 32;   // C-4 over a 32-sample square
constexpr double kHigh = 2 * kLow;     // C-5

// A machine with the WAV device, the kit started without its screen, loose files in data/.
class MusicTest : public testing::Test {
protected:
    // The order matters: the working folder is changed first, so that the relative data/ is the
    // scratch one, and the machine has to be running before the kit starts on it. The two tunes
    // are the same but for their note, 49 or 61, twelve semitones apart.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_.Path() / "data");
        std::filesystem::current_path(dir_.Path());
        Put("low.xm", WriteXm(ToneThenSilence(49)));
        Put("high.xm", WriteXm(ToneThenSilence(61)));
        machine_ = new PoweredMachine(dir_.File("out.wav"));
        ImsInitRecord record;
        ImsFillDefaults(&record);
        // Set after the defaults are filled in, so that they cannot put the screen back.
        record.setupScreen = 0;
        ASSERT_NE(ImsInit(&record), 0);
        ASSERT_EQ(resource_.Open(nullptr), 1);
        // Taken last, so that times from Now() count from the started kit and can be used as
        // positions in the WAV.
        start_ = DosMilliseconds();
    }

    // Undoes SetUp in reverse: the music stops while the kit and the resource are still open, and
    // the machine goes last. Leaving the scratch folder comes before dir_ is destroyed, which
    // happens only after this method. After a test that called Finish, the stop and the close run
    // here a second time.
    void TearDown() override {
        PlayMusic("silence", &resource_);
        ImsClose();
        resource_.Close();
        delete machine_;
        std::filesystem::current_path(previous_);
    }

    void Put(const char* name, const std::vector<uint8_t>& bytes) {
        WriteFile((dir_.Path() / "data" / name).string(), bytes);
    }

    // Milliseconds since the WAV began.
    double Now() { return DosMilliseconds() - start_; }

    // Closes the kit and reads what it wrote.
    WavData Finish() {
        // The WAV is read only once the kit is closed, so no test may play anything after this
        // call. The machine itself stays on until TearDown.
        PlayMusic("silence", &resource_);
        ImsClose();
        WavData data;
        EXPECT_TRUE(ReadWav(dir_.File("out.wav"), &data));
        return data;
    }

    testsupport::ScratchFolder dir_{"ims-test-"};
    std::filesystem::path previous_;
    PoweredMachine* machine_ = nullptr;
    CResource resource_;
    uint32_t start_ = 0;
};

TEST_F(MusicTest, PlaysAndLoopsPastItsEnd) {
    double at = Now();
    PlayMusic("low.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    EXPECT_EQ(resource_.loaded, nullptr);   // the bytes went back before playback
    WaitMs(5000);
    WavData wav = Finish();
    // One pass lasts 2000 ms: a second of tone, then a second of silence. The windows keep 100 ms
    // away from each change.
    for (double loop : {0.0, 2000.0, 4000.0}) {
        SCOPED_TRACE(loop);
        EXPECT_GT(wav.Rms(at + loop + 100, at + loop + 900), 1000);
        EXPECT_NEAR(wav.Frequency(at + loop + 100, at + loop + 900), kLow, 10);
        // The recording ends about 5000 ms after the start, so the third pass has its tone but no
        // silent half to measure.
        if (loop < 4000) {
            EXPECT_LT(wav.Rms(at + loop + 1100, at + loop + 1900), 10);
        }
    }
}

TEST_F(MusicTest, TheSameNameRestartsFromTheBeginning) {
    PlayMusic("low.xm", &resource_);
    WaitMs(1500);   // in the silent half
    double again = Now();
    PlayMusic("low.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    WaitMs(1500);
    WavData wav = Finish();
    EXPECT_GT(wav.Rms(again + 50, again + 450), 1000);    // left alone it would be silent until 2000
    EXPECT_LT(wav.Rms(again + 1100, again + 1450), 10);   // and playing from 2000 to 3000
}

TEST_F(MusicTest, SilenceStopsAndFrees) {
    PlayMusic("silence", &resource_);   // while silent: nothing
    EXPECT_EQ(ImsLiveModules(), 0);
    PlayMusic("low.xm", &resource_);
    WaitMs(500);
    double stop = Now();
    PlayMusic("silence", &resource_);
    EXPECT_EQ(ImsLiveModules(), 0);
    // The tune was stopped about 500 ms in, so its next pass would have begun some 1500 ms into
    // this wait.
    WaitMs(3000);   // past where a loop would have come back
    WavData wav = Finish();
    EXPECT_GT(wav.Rms(100, stop - 50), 1000);
    EXPECT_LT(wav.Rms(stop + 20, stop + 3000), 1);
}

TEST_F(MusicTest, TwoModulesInARowLeaveOneRecord) {
    PlayMusic("low.xm", &resource_);
    WaitMs(500);
    double second = Now();
    PlayMusic("high.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    WaitMs(900);
    WavData wav = Finish();
    EXPECT_NEAR(wav.Frequency(100, second - 50), kLow, 10);
    // The window ends at 850 ms, within the 900 ms waited and before the tune's own silence at
    // 1000 ms.
    EXPECT_NEAR(wav.Frequency(second + 50, second + 850), kHigh, 15);
}

TEST_F(MusicTest, ADamagedModuleIsSilentAndTheNextOnePlays) {
    std::vector<uint8_t> cut = WriteXm(ToneThenSilence(49));
    // The header stays whole and only the end of the file is missing, while text.xm below is no
    // module from its first byte.
    cut.resize(cut.size() - 10);
    Put("cut.xm", cut);
    std::vector<uint8_t> text(600, 'x');
    Put("text.xm", text);

    PlayMusic("low.xm", &resource_);
    WaitMs(300);
    double damaged = Now();
    PlayMusic("cut.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 0);         // the one before was freed all the same
    EXPECT_EQ(resource_.loaded, nullptr);   // and the damaged bytes given back
    WaitMs(500);
    PlayMusic("text.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 0);
    WaitMs(500);
    double next = Now();
    PlayMusic("high.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    WaitMs(800);
    WavData wav = Finish();
    // One window covers both refused files. The low tone, stopped 300 ms in, would otherwise have
    // sounded for another 700 ms of it.
    EXPECT_LT(wav.Rms(damaged + 20, next), 1);
    EXPECT_GT(wav.Rms(next + 50, next + 750), 1000);
    EXPECT_NEAR(wav.Frequency(next + 50, next + 750), kHigh, 15);
}

// The view is bounded by 1,500,000 bytes: a module larger than that is seen cut, and refused.
TEST_F(MusicTest, TheLoaderSeesAtMostTheFirst1500000Bytes) {
    TestXm small = ToneThenSilence(49), large = ToneThenSilence(49);
    std::vector<int8_t> wave = SquareWave(32, 100);
    // Whole waves are added, so the longer sample still repeats evenly. Up to 1400000 samples
    // leave room for the headers below the limit, and the asserts check that the two files fall on
    // either side of it.
    for (size_t i = 0; i < 1400000 / wave.size(); ++i) small.sample.insert(small.sample.end(), wave.begin(), wave.end());
    for (size_t i = 0; i < 1510000 / wave.size(); ++i) large.sample.insert(large.sample.end(), wave.begin(), wave.end());
    std::vector<uint8_t> smallBytes = WriteXm(small), largeBytes = WriteXm(large);
    ASSERT_LT(smallBytes.size(), 1500000u);
    ASSERT_GT(largeBytes.size(), 1500000u);
    Put("small.xm", smallBytes);
    Put("large.xm", largeBytes);

    PlayMusic("large.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 0);
    PlayMusic("small.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
}

// The sample issue's tunes, from another writer (16-bit samples, envelopes, several instruments).
TEST_F(MusicTest, TheSampleIssuesTunesPlay) {
#ifdef MAKE_MUSIC
    std::string command = std::string(MAKE_MUSIC) + " " + (dir_.Path() / "data").string() + " > /dev/null";
    // The generator writes its tunes into data/, where PlayMusic looks for them; a nonzero status
    // ends the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    double first = Now();
    PlayMusic("music1.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    WaitMs(3000);
    double second = Now();
    PlayMusic("music2.xm", &resource_);
    EXPECT_EQ(ImsLiveModules(), 1);
    WaitMs(3000);
    WavData wav = Finish();
    EXPECT_GT(wav.Rms(first, first + 3000), 100);
    EXPECT_GT(wav.Rms(second, second + 3000), 100);
#else
    GTEST_SKIP() << "built without the sample issue";
#endif
}

// XM files that Debian packages put on this machine, as real-world input; skipped without them.
TEST_F(MusicTest, RealWorldModulesPlay) {
    std::vector<std::filesystem::path> found;
    for (const char* root : {"/usr/share/games", "/usr/share/milkytracker", "/usr/share/doc"}) {
        std::error_code error;
        // A root that is not there sets error and gives the end iterator, so it is passed over
        // without an exception. An error while walking ends the search of that root only.
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::string ext = it->path().extension().string();
            // Larger files are left out because the loader would see them cut and refuse them.
            if (it->is_regular_file() && (ext == ".xm" || ext == ".XM") && it->file_size() <= 1500000)
                found.push_back(it->path());
        }
    }
    if (found.empty()) GTEST_SKIP() << "no XM files from packages here";
    std::vector<double> starts;
    for (size_t i = 0; i < found.size() && i < 8; ++i) {
        SCOPED_TRACE(found[i].string());
        // Numbered names keep apart files that share a name in different folders; copy_file would
        // throw if its target existed.
        std::string name = "real" + std::to_string(i) + ".xm";
        std::filesystem::copy_file(found[i], dir_.Path() / "data" / name);
        starts.push_back(Now());
        PlayMusic(name.c_str(), &resource_);
        EXPECT_EQ(ImsLiveModules(), 1);
        WaitMs(3000);
    }
    WavData wav = Finish();
    // starts[i] belongs to found[i], as both were taken in the same order; found may be longer,
    // since at most 8 are played. The threshold is low because a real tune may open quietly.
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_GT(wav.Rms(starts[i], starts[i] + 3000), 10) << found[i];
}

}  // namespace
