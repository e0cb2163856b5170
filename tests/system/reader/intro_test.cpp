// SPDX-License-Identifier: GPL-2.0-or-later
// The intro on the virtual clock: its pictures at their times, the fades, the keys it leaves
// for the frame loop, and the music that starts before the first picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/reader_fixture.h"
#include "tests/support/reader_run.h"

namespace e2e {
namespace {

std::string ShotAt(const Issue& issue, int ms, const std::string& name) {
    return "sleep " + std::to_string(ms) + "\nshot " + issue.dir() + "/" + name + ".png\n";
}

Shot Load(const Issue& issue, const std::string& name) {
    Shot shot;
    EXPECT_TRUE(shot.Load(issue.dir() + "/" + name + ".png")) << name;
    return shot;
}

// What the intro shows at a moment: the background and the three overlays (full, partly or
// not at all, judged over each overlay's whole area).
struct IntroScreen {
    uint16_t background = 0;
    int titleOverlay = 0, coverJq = 0, cover6 = 0;   // overlay pixels shown
    int belowTitleOverlay = 0, belowCoverJq = 0, belowCover6 = 0;   // background pixels there
};

int Count(const Shot& shot, int x0, int y0, int w, int h, uint16_t colour) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) n += shot.Is(x, y, colour);
    }
    return n;
}

IntroScreen ReadIntro(const Shot& shot) {
    IntroScreen s;
    if (shot.Is(320, 100, kTitle)) s.background = kTitle;
    if (shot.Is(320, 100, kCover)) s.background = kCover;
    if (shot.Is(320, 100, kPanel)) s.background = kPanel;
    s.titleOverlay = Count(shot, 221, 390, 40, 20, kTitleOverlay);
    s.coverJq = Count(shot, 10, 9, 30, 30, kCoverJq);
    s.cover6 = Count(shot, 585, 438, 30, 30, kCover6);
    if (s.background) {
        s.belowTitleOverlay = Count(shot, 221, 390, 40, 20, s.background);
        s.belowCoverJq = Count(shot, 10, 9, 30, 30, s.background);
        s.belowCover6 = Count(shot, 585, 438, 30, 30, s.background);
    }
    return s;
}

constexpr int kTitleOverlayPixels = 40 * 20 - 20 * 10, kCoverOverlayPixels = 30 * 30;

// Times in ms of machine time from the start of the run. The intro's waits add up to 7,550 ms
// and its sixty fade steps take one refresh each: it ends about 8,550 ms after it begins.
TEST(Intro, SequenceOnTheVirtualClock) {
    Issue issue;
    struct Moment {
        int ms;
        uint16_t background;
        int titleOverlay, coverJq, cover6;   // -1: partly shown
    };
    const Moment moments[] = {
        {1000, kTitle, 0, 0, 0},
        {2140, kTitle, -1, 0, 0},                       // fading in
        {2700, kTitle, kTitleOverlayPixels, 0, 0},      // shown, waiting
        {3300, kTitle, -1, 0, 0},                       // fading out
        {3900, kTitle, 0, 0, 0},
        {4700, kCover, 0, 0, 0},
        {4970, kCover, 0, -1, 0},
        {5140, kCover, 0, kCoverOverlayPixels, -1},
        {6500, kCover, 0, kCoverOverlayPixels, kCoverOverlayPixels},
        {8300, kCover, 0, -1, kCoverOverlayPixels},
        {8470, kCover, 0, 0, -1},
        {8520, kCover, 0, 0, -1},
        {8650, kPanel, 0, 0, 0},
    };
    std::string script = "key Return Return\n";
    int now = 0;
    int i = 0;
    for (const Moment& m : moments) {
        script += ShotAt(issue, m.ms - now, "t" + std::to_string(i++));
        now = m.ms;
        if (m.ms == 1000) script += "key Right\n";   // read by the frame loop after the intro
    }
    script += "key Esc Esc\nwait 5\n";
    RunResult r = RunReader(issue, script);
    EXPECT_EQ(r.status, 0) << r.err;
    i = 0;
    for (const Moment& m : moments) {
        std::string name = "t" + std::to_string(i++);
        IntroScreen s = ReadIntro(Load(issue, name));
        EXPECT_EQ(s.background, m.background) << m.ms << " ms";
        auto check = [&](int got, int want, int full, const char* what) {
            if (want < 0) {
                EXPECT_GT(got, 0) << what << " at " << m.ms << " ms";
                EXPECT_LT(got, full) << what << " at " << m.ms << " ms";
            } else {
                EXPECT_EQ(got, want) << what << " at " << m.ms << " ms";
            }
        };
        check(s.titleOverlay, m.titleOverlay, kTitleOverlayPixels, "title overlay");
        check(s.coverJq, m.coverJq, kCoverOverlayPixels, "first cover overlay");
        check(s.cover6, m.cover6, kCoverOverlayPixels, "second cover overlay");
        // The fade sprites are transparent: where an overlay shows nothing, at any level and in
        // its black middle, the picture below shows.
        if (m.background == kTitle) {
            EXPECT_EQ(s.titleOverlay + s.belowTitleOverlay, 40 * 20) << m.ms << " ms";
        }
        if (m.background == kCover) {
            EXPECT_EQ(s.coverJq + s.belowCoverJq, kCoverOverlayPixels) << m.ms << " ms";
            EXPECT_EQ(s.cover6 + s.belowCover6, kCoverOverlayPixels) << m.ms << " ms";
        }
    }
    // The key pressed during the intro turned the page in the frame loop.
    MainScreen main = ReadMainScreen(Load(issue, "t" + std::to_string(i - 1)));
    EXPECT_EQ(main.title, 'M');
    EXPECT_EQ(main.counter, "2/2");
}

// The intro starts "music1.xm" 50 ms in, before its first picture and long before the main
// screen; with the intro off the shell starts it at once.
TEST(Intro, MusicStartsBeforeTheFirstPicture) {
    for (bool intro : {true, false}) {
        Issue issue;
        if (!intro) issue.RemoveIntroPictures();
        std::string wav = issue.dir() + "/out.wav";
        std::string script = "key Return Return\n" + ShotAt(issue, 40, "early") + "sleep 1000\n" +
                             (intro ? "sleep 8000\n" : "") + "key Esc Esc\nwait 5\n";
        std::vector<std::string> args;
        if (!intro) args.push_back("nointro");
        RunResult r = RunReader(issue, script, args, {{"JQ_WAV", wav}});
        EXPECT_EQ(r.status, 0) << r.err;
        Wav sound;
        ASSERT_TRUE(sound.Load(wav));
        int first = sound.FirstSoundMs();
        EXPECT_GE(first, 0) << "intro " << intro;
        EXPECT_LT(first, intro ? 200 : 150) << "intro " << intro;
        if (intro) {
            EXPECT_GE(first, 40);
            // 40 ms in, before the music, the title is not up yet.
            EXPECT_EQ(ReadIntro(Load(issue, "early")).background, 0);
        }
    }
}

}  // namespace
}  // namespace e2e
