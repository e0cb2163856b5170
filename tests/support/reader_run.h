// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the reader headless in an issue's folder and reads back what it left.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/reader_fixture.h"
#include "tests/support/run_program.h"

namespace e2e {

using RunResult = testsupport::RunResult;

// `script` is written next to the issue; `env` adds or overrides JQ_* settings.
RunResult RunReader(const Issue& issue, const std::string& script,
                    const std::vector<std::string>& args = {},
                    const std::map<std::string, std::string>& env = {});

// A screenshot of mode 0x111, read back from its PNG.
class Shot {
public:
    bool Load(const std::string& path);
    // The `w` x `h` part at (x, y) of a larger RGB picture (a dump of the root window); false
    // when it does not lie inside.
    bool Take(const std::vector<uint8_t>& rgb, int width, int height, int x, int y, int w = 640, int h = 480);
    bool Is(int x, int y, uint16_t rgb565) const;   // the pixel is the widened colour
    uint32_t Rgb(int x, int y) const;               // 0xRRGGBB
    int width = 0, height = 0;

private:
    std::vector<uint8_t> rgb_;
};

uint32_t Widen(uint16_t rgb565);

// A 16-bit PCM WAV file as the sound kit's WAV device writes it.
class Wav {
public:
    bool Load(const std::string& path);
    int FirstSoundMs() const;              // first sample above silence, -1 when none
    int Peak(int fromMs, int toMs) const;  // largest magnitude in the span
private:
    std::vector<int16_t> samples_;
    int channels_ = 0, rate_ = 0;
};
constexpr int kSilence = 256;

// What the fixture's main screen shows.
struct MainScreen {
    bool panel = false;        // the panel shows at a bare spot
    char title = 0;            // first title character, 0 when none
    std::string counter;       // e.g. "1/2"
    char page = 0;             // first text character of the page
    bool help = false, music = false, menu = false, back = false, exit = false;
};
MainScreen ReadMainScreen(const Shot& shot);
// The cursor colour with its top-left pixel at (x, y), or 0 when no cursor is there.
uint16_t CursorAt(const Shot& shot, int x, int y);

}  // namespace e2e
