// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/reader_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace e2e {

using testsupport::ReadText;

// Runs the reader on an issue with a script and turns the screenshots and sound files it leaves
// into values a test can compare. RunReader writes the script, merges the settings and waits for
// the program, so its files can be loaded once it returns. Shot and Wav hold decoded data, and
// ReadMainScreen and CursorAt probe a Shot at fixed spots for the fixture's colours.
RunResult RunReader(const Issue& issue, const std::string& script, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
    const std::string scriptPath = issue.dir() + "/run.script";
    const std::string outPath = issue.dir() + "/run.out", errPath = issue.dir() + "/run.err";
    {
        // The inner block closes the stream, so the whole script is on disk before the program
        // starts.
        std::ofstream f(scriptPath);
        f << script;
    }
    std::map<std::string, std::string> settings = {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", scriptPath}};
    // The caller's values come last and replace the defaults. They can also set a name from the
    // list below, because RunProgram unsets before it sets.
    for (const auto& [name, value] : env) settings[name] = value;
    return testsupport::RunProgram(JQREADER_PATH, args, issue.dir(),
                                   {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "IMSSETUP", "JQ_SCALE"}, settings, outPath,
                                   errPath);
}

bool Shot::Load(const std::string& path) {
    return testsupport::ReadPng(path, 3, &width, &height, &rgb_);
}

bool Shot::Take(const std::vector<uint8_t>& rgb, int fullWidth, int fullHeight, int x, int y, int w, int h) {
    // All checks come before the first assignment, so a refused part leaves the Shot as it was.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > fullWidth || y + h > fullHeight ||
        rgb.size() < size_t(fullWidth) * fullHeight * 3)
        return false;
    width = w;
    height = h;
    rgb_.resize(size_t(w) * h * 3);
    for (int row = 0; row < h; ++row)
        std::copy_n(&rgb[(size_t(y + row) * fullWidth + x) * 3], size_t(w) * 3, &rgb_[size_t(row) * w * 3]);
    return true;
}

uint32_t Shot::Rgb(int x, int y) const {
    // A real pixel has a zero top byte, so this value matches no colour and Is() is false outside
    // the picture.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
    const uint8_t* p = &rgb_[3 * (static_cast<size_t>(y) * width + x)];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

bool Shot::Is(int x, int y, uint16_t rgb565) const {
    return Rgb(x, y) == Widen(rgb565);
}

uint32_t Widen(uint16_t c) {
    uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    // The top bits are repeated at the bottom so that the full range is reached: 31 becomes 255, 0
    // stays 0 and 16 becomes 132.
    uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    return (r << 16) | (g << 8) | b;
}

bool Wav::Load(const std::string& path) {
    std::string b = ReadText(path);
    auto u16 = [&](size_t at) { return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0 && at + 24 <= b.size()) {
            channels_ = u16(at + 10);
            rate_ = static_cast<int>(u32(at + 12));
        } else if (b.compare(at, 4, "data") == 0) {
            // The chunk is cut at the end of the file when its size claims more, and an odd last
            // byte is dropped.
            size_t end = std::min<size_t>(b.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) samples_.push_back(static_cast<int16_t>(u16(i)));
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return channels_ > 0 && rate_ > 0;
}

int Wav::FirstSoundMs() const {
    for (size_t i = 0; i < samples_.size(); ++i) {
        // Samples are interleaved, so dividing by the channels first gives the frame. In stereo at
        // 44100 Hz, sample 8820 is frame 4410, or 100 ms. Load must have returned true, or the
        // divisors may be 0.
        if (std::abs(samples_[i]) > kSilence) return static_cast<int>(i / channels_ * 1000 / rate_);
    }
    return -1;
}

int Wav::Peak(int fromMs, int toMs) const {
    // Multiplying by the channels last keeps the start on the first sample of a frame.
    size_t from = static_cast<size_t>(fromMs) * rate_ / 1000 * channels_;
    size_t to = std::min(samples_.size(), static_cast<size_t>(toMs) * rate_ / 1000 * channels_);
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples_[i])));
    return peak;
}

namespace {

char GlyphAt(const Shot& shot, int x, int y) {
    // Code 0 is left out because 0 is the answer for no glyph. Only font 1 colours are found, as
    // the other fonts have a bit flipped.
    for (int c = 1; c < 256; ++c) {
        if (shot.Is(x, y, GlyphColour(c))) return static_cast<char>(c);
    }
    return 0;
}

}  // namespace

MainScreen ReadMainScreen(const Shot& shot) {
    MainScreen s;
    s.panel = shot.Is(630, 300, kPanel);
    s.title = GlyphAt(shot, 35, 34);
    for (int i = 0; i < 5; ++i) {
        char c = GlyphAt(shot, 559 + 10 * i, 34);
        // The first spot without a glyph ends the counter, so "1/2" takes three probes and a
        // fourth that fails.
        if (!c) break;
        s.counter.push_back(c);
    }
    s.page = GlyphAt(shot, 13, 76);
    s.help = shot.Is(58, 455, kHelp);
    s.music = shot.Is(549, 441, kMusic);
    s.menu = shot.Is(351, 462, kMenu);
    s.back = shot.Is(308, 415, kBack);
    s.exit = shot.Is(612, 22, kExit);
    return s;
}

uint16_t CursorAt(const Shot& shot, int x, int y) {
    for (uint16_t c : {kLinkPointer, kPreviousPointer, kNextPointer}) {
        // The pointers are 6 x 6, so (x, y) and (x + 5, y + 5) are opposite corners. A pointer
        // shifted by even one pixel misses one of them.
        if (shot.Is(x + 2, y + 2, c) && shot.Is(x, y, c) && shot.Is(x + 5, y + 5, c)) return c;
    }
    return 0;
}

}  // namespace e2e
