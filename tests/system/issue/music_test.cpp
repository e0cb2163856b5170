// SPDX-License-Identifier: GPL-2.0-or-later
// The sample issue's two modules, as packed: they load in libopenmpt as XM, last over a
// minute, are neither silent nor clipped, and jump back to their loop without a click.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/system/issue/issue_support.h"

namespace issue {
namespace {

// Decodes the two packed modules with libopenmpt and measures the sound that comes out. Each test
// builds its own Module from the bytes of one archive entry and stops at once on a null handle,
// because the later calls need a loaded module. Two of the tests render interleaved stereo at this
// rate, so channel c of frame i is at index 2 * i + c and a buffer needs two floats for each
// frame.
constexpr int kRate = 48000;

class Module {
public:
    // The bytes may be a temporary, as in the tests: libopenmpt does not need them once the module
    // is created.
    explicit Module(const std::vector<uint8_t>& bytes)
        : mod_(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr)) {}
    ~Module() {
        if (mod_) openmpt_module_destroy(mod_);
    }
    openmpt_module* get() const { return mod_; }

private:
    openmpt_module* mod_;
};

class SampleMusic : public testing::TestWithParam<const char*> {};

TEST_P(SampleMusic, LoadsAsXmOfOverAMinute) {
    Module m(Entry(GetParam()));
    ASSERT_NE(m.get(), nullptr);
    // The string belongs to the caller, so it is freed only after the comparison has used it.
    const char* type = openmpt_module_get_metadata(m.get(), "type");
    EXPECT_STREQ(type, "xm");
    openmpt_free_string(type);
    EXPECT_GE(openmpt_module_get_duration_seconds(m.get()), 60.0);
}

TEST_P(SampleMusic, IsHeardAndDoesNotClip) {
    Module m(Entry(GetParam()));
    ASSERT_NE(m.get(), nullptr);
    std::vector<float> buffer(2 * kRate * 10);
    size_t frames = openmpt_module_read_interleaved_float_stereo(m.get(), kRate, kRate * 10, buffer.data());
    ASSERT_EQ(frames, static_cast<size_t>(kRate * 10));
    double peak = 0, sum = 0;
    for (float v : buffer) {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
        sum += static_cast<double>(v) * v;
    }
    // This is the root mean square over both channels.
    EXPECT_GT(std::sqrt(sum / buffer.size()), 0.02);
    EXPECT_LT(peak, 0.99);
}

TEST_P(SampleMusic, LoopsWithoutAClick) {
    Module m(Entry(GetParam()));
    ASSERT_NE(m.get(), nullptr);
    // With -1 the tune repeats without end; otherwise the read would stop at the end and return
    // too few frames.
    openmpt_module_set_repeat_count(m.get(), -1);
    double seconds = openmpt_module_get_duration_seconds(m.get());
    size_t total = static_cast<size_t>((seconds + 3) * kRate);
    std::vector<float> buffer(2 * total);
    size_t frames = openmpt_module_read_interleaved_float_stereo(m.get(), kRate, total, buffer.data());
    ASSERT_EQ(frames, total) << "the module stopped instead of looping";
    // The largest step between two samples around the jump back must be no larger than the
    // largest step anywhere else in the tune.
    size_t loop = static_cast<size_t>(seconds * kRate), window = kRate / 20;
    // The window is 2400 frames, 50 ms, on each side of the jump.
    double atLoop = 0, elsewhere = 0;
    for (size_t i = 1; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            double step = std::fabs(buffer[2 * i + c] - buffer[2 * (i - 1) + c]);
            // The window is added to i, not taken from loop, so the unsigned values cannot wrap
            // below zero.
            if (i + window > loop && i < loop + window)
                atLoop = std::max(atLoop, step);
            else if (i < loop)
                elsewhere = std::max(elsewhere, step);
        }
    // A silent render would have 0 on both sides and pass the next check.
    EXPECT_GT(elsewhere, 0.0);
    EXPECT_LE(atLoop, elsewhere);
}

INSTANTIATE_TEST_SUITE_P(Modules, SampleMusic, testing::Values("music1.xm", "music2.xm"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a dot: "music1.xm" becomes "music1".
                             return std::string(info.param).substr(0, 6);
                         });

}  // namespace
}  // namespace issue
