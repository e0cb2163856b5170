// SPDX-License-Identifier: GPL-2.0-or-later
// make_music: writes the sample issue's two XM modules, "music1.xm" and "music2.xm", into the
// folder given, then loads each back with libopenmpt and fails when one does not load, lasts
// under a minute, is silent or clips.
//
// Every instrument is synthesised here: additive wavetables with detuned voices for the pads
// (each voice makes a whole number of cycles in the loop, so the loop is seamless), single-cycle
// tables for bass and leads, a plucked string, an FM bell, and drums from sine sweeps and noise.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen.h"
#include "format/xm_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kC4 = 261.6255653;
constexpr uint8_t kKeyOff = 97;

// A 32-bit xorshift generator with a fixed seed for each use, so every run gives the same
// waveforms and melodies. The state must not be 0, because the shifts and XORs would then return 0
// for ever. The constructor's multiply and add also pull neighbouring seeds apart, such as those
// MelodyBar gets for neighbouring bars.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double Uniform() { return (Next() >> 8) / 16777216.0; }           // 0..1
    double Signed() { return Uniform() * 2.0 - 1.0; }                 // -1..1
    // n is the divisor, so it must be above 0; the result is 0..n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Scales the loudest sample to peak and the rest in proportion, so callers can sum partials
// without minding the level. With peak 0.92 the loudest becomes 30146; a peak above 1 would not
// fit int16_t. The tiny starting maximum keeps all-zero input from dividing by zero.
std::vector<int16_t> ToPcm(const std::vector<double>& v, double peak) {
    double m = 1e-9;
    for (double x : v) m = std::max(m, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<int16_t>(std::lround(v[i] / m * peak * 32767.0));
    return out;
}

// A looped table of `length` samples: the sum of voices, each `cycles` periods long in the loop,
// with harmonic h at amplitude amps[h-1].
XmSample Wavetable(const char* name, int length, const std::vector<int>& voiceCycles, const std::vector<double>& amps,
                   int baseCycles, uint32_t seed) {
    Rng rng(seed);
    std::vector<double> v(length, 0.0);
    for (int cycles : voiceCycles) {
        for (size_t h = 1; h <= amps.size(); ++h) {
            // Skipped before a phase is drawn, so giving a zero harmonic some level also changes
            // the random phases drawn after it.
            if (amps[h - 1] == 0.0) continue;
            double phase = rng.Uniform() * 2.0 * kPi;
            double step = 2.0 * kPi * cycles * static_cast<double>(h) / length;
            for (int i = 0; i < length; ++i) v[i] += amps[h - 1] * std::sin(step * i + phase);
        }
    }
    XmSample s;
    s.name = name;
    s.data = ToPcm(v, 0.92);
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(length);
    // One period of the base voice is length / baseCycles samples. Both 32768 / 128 and 256 / 1
    // give 256, hence a rate of about 66,976 Hz. In the pads, 127 and 129 cycles then sound about
    // 13.5 cents below and above the 128-cycle voice.
    s.SetRateAtC4(kC4 * length / baseCycles);
    return s;
}

// A one-shot: fades in over 2 ms and out over its last 30 ms, so neither end clicks.
XmSample OneShot(const char* name, std::vector<double> v, double rate, double rateAtC4) {
    // At 22,050 Hz these are 44 and 661 samples. The fades run before ToPcm, so the level is set
    // from the peak that remains after them.
    size_t in = static_cast<size_t>(rate * 0.002), out = static_cast<size_t>(rate * 0.03);
    for (size_t i = 0; i < in && i < v.size(); ++i) v[i] *= static_cast<double>(i) / in;
    for (size_t i = 0; i < out && i < v.size(); ++i) v[v.size() - 1 - i] *= static_cast<double>(i) / out;
    XmSample s;
    s.name = name;
    s.data = ToPcm(v, 0.92);
    s.SetRateAtC4(rateAtC4);
    return s;
}

// Entry h-1 is (1/h)^power * exp(-(h-1)/rolloff), so the fundamental is 1, and a larger rolloff or
// a smaller power sounds brighter. For the warm pad the second harmonic is 0.5 * 0.78 = 0.39. With
// oddOnly the even entries keep their places as zeros.
std::vector<double> Harmonics(int count, double rolloff, bool oddOnly, double power) {
    std::vector<double> a(count, 0.0);
    for (int h = 1; h <= count; ++h) {
        if (oddOnly && h % 2 == 0) continue;
        a[h - 1] = std::pow(1.0 / h, power) * std::exp(-(h - 1) / rolloff);
    }
    return a;
}

// Envelope points are {tick, volume 0..64}, and sustain is the index, from 0, of the point held
// until key-off: 3 holds the fourth. The one-shot instruments pass no points and -1, so the decay
// in the sample itself shapes the note.
XmInstrument Instrument(const char* name, XmSample sample, std::vector<XmEnvelopePoint> env, int sustain,
                        uint16_t fadeout) {
    XmInstrument in;
    in.name = name;
    in.sample = std::move(sample);
    in.volumeEnvelope = std::move(env);
    in.volumeSustain = sustain;
    in.fadeout = fadeout;
    return in;
}

// ---- instruments -------------------------------------------------------------------------

XmInstrument WarmPad() {
    // Voices one cycle apart drift against each other and line up again once per loop, about every
    // 0.49 s at C4, which gives the slow movement in the sound.
    XmSample s = Wavetable("warm pad", 32768, {127, 128, 129}, Harmonics(20, 4.0, false, 1.0), 128, 1);
    return Instrument("Warm pad", s, {{0, 0}, {24, 38}, {64, 56}, {120, 50}}, 3, 420);
}

XmInstrument HollowPad() {
    std::vector<double> amps = Harmonics(15, 6.0, true, 1.3);
    amps[1] = 0.18;   // a little even colour
    XmSample s = Wavetable("hollow pad", 32768, {128, 129, 127}, amps, 128, 2);
    XmInstrument in = Instrument("Choir pad", s, {{0, 0}, {40, 44}, {90, 60}, {150, 54}}, 3, 300);
    in.vibratoType = 0;
    in.vibratoSweep = 80;
    in.vibratoDepth = 2;
    in.vibratoRate = 5;
    return in;
}

XmInstrument RoundBass() {
    XmSample s = Wavetable("round bass", 256, {1}, {1.0, 0.28, 0.09, 0.03}, 1, 3);
    return Instrument("Round bass", s, {{0, 0}, {2, 64}, {24, 46}, {80, 40}}, 3, 900);
}

XmInstrument SubBass() {
    XmSample s = Wavetable("sub bass", 256, {1}, {1.0, 0.12, 0.02}, 1, 4);
    return Instrument("Sub bass", s, {{0, 0}, {4, 60}, {40, 50}}, 2, 700);
}

XmInstrument Flute() {
    XmSample s = Wavetable("flute", 256, {1}, {1.0, 0.22, 0.12, 0.0, 0.04}, 1, 5);
    XmInstrument in = Instrument("Soft flute", s, {{0, 0}, {6, 54}, {22, 42}, {70, 36}}, 3, 700);
    in.vibratoType = 0;
    in.vibratoSweep = 60;
    in.vibratoDepth = 4;
    in.vibratoRate = 9;
    return in;
}

XmInstrument Whistle() {
    XmSample s = Wavetable("whistle", 256, {1}, Harmonics(7, 3.0, true, 2.0), 1, 6);
    XmInstrument in = Instrument("Whistle", s, {{0, 0}, {10, 50}, {40, 44}}, 2, 500);
    in.vibratoType = 0;
    in.vibratoSweep = 100;
    in.vibratoDepth = 5;
    in.vibratoRate = 7;
    return in;
}

// A plucked string (Karplus-Strong) of 1.4 s at 22,050 Hz.
XmInstrument Pluck() {
    const double rate = 22050.0;
    const int period = 84;
    Rng rng(7);
    std::vector<double> line(period);
    for (double& x : line) x = rng.Signed();
    // a softer attack: smooth the initial noise a little
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i < period; ++i) line[i] = 0.5 * (line[i] + line[i - 1]);
    std::vector<double> v(static_cast<size_t>(rate * 1.4));
    // Each value played is replaced in the line by the mean of itself and its neighbour, so high
    // partials die first. Two factors of 0.4985 make a gain of 0.997 per trip round the 84
    // samples. After 1.4 s, some 367 trips, even the slowest part has only fallen to about a
    // third, and OneShot's fade takes it to 0.
    for (size_t i = 0; i < v.size(); ++i) {
        size_t k = i % period;
        double next = line[(k + 1) % period];
        v[i] = line[k];
        line[k] = 0.4985 * (line[k] + next);
    }
    // The averaging passes a constant offset almost unchanged, so the mean of the starting noise
    // would survive. It has to go before OneShot, which fades towards 0 and scales to the largest
    // absolute value.
    double dc = 0;
    for (double x : v) dc += x;
    dc /= v.size();
    for (double& x : v) x -= dc;
    // An 84-sample period is 262.5 Hz at 22,050 Hz, so the rate for C4 is kC4 * 84, about 21,977
    // Hz, to put that period on C4.
    XmSample s = OneShot("pluck", v, rate, rate * kC4 / (rate / period));
    return Instrument("Pluck", s, {}, -1, 0);
}

// A two-operator FM bell of 2.4 s at 22,050 Hz, its brightness dying faster than its body.
XmInstrument Bell() {
    const double rate = 22050.0;
    std::vector<double> v(static_cast<size_t>(rate * 2.4));
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / rate;
        double index = 1.6 * std::exp(-t / 0.35);
        // At 3.5 times the carrier the first sidebands fall at 2.5 and 4.5 times its frequency,
        // between the harmonics, which gives the metallic tone.
        double mod = std::sin(2 * kPi * kC4 * 3.5 * t);
        v[i] = std::exp(-t / 0.8) * std::sin(2 * kPi * kC4 * t + index * mod) +
               0.25 * std::exp(-t / 0.25) * std::sin(2 * kPi * kC4 * 2.0 * t);
    }
    XmSample s = OneShot("bell", v, rate, rate);
    return Instrument("FM bell", s, {}, -1, 0);
}

XmInstrument Kick(double depth) {
    const double rate = 22050.0;
    std::vector<double> v(static_cast<size_t>(rate * 0.45));
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / rate;
        double f = 45.0 + depth * std::exp(-t / 0.04);
        // The phase is summed sample by sample because f moves; sin(2 * pi * f * t) with a
        // changing f would not follow the intended pitch. With depth 70 the sweep falls from 115
        // Hz towards 45 Hz.
        phase += 2 * kPi * f / rate;
        v[i] = std::sin(phase) * std::exp(-t / 0.12);
    }
    return Instrument("Kick", OneShot("kick", v, rate, rate), {}, -1, 0);
}

// Noise through a one-pole low-pass (lp) and a one-pole high-pass (hp), with an exponential decay.
std::vector<double> Noise(double seconds, double decay, double lp, double hp, uint32_t seed) {
    const double rate = 22050.0;
    Rng rng(seed);
    std::vector<double> v(static_cast<size_t>(rate * seconds));
    double low = 0, slow = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / rate;
        // low follows the noise, faster as lp nears 1, and slow follows low at the rate hp;
        // subtracting slow removes the bass. Higher values therefore sound thinner and brighter:
        // 0.9 and 0.6 for the hat against 0.5 and 0.08 for the brush.
        low += lp * (rng.Signed() - low);
        slow += hp * (low - slow);
        v[i] = (low - slow) * std::exp(-t / decay);
    }
    return v;
}

XmInstrument Brush() {
    std::vector<double> v = Noise(0.25, 0.06, 0.5, 0.08, 8);
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / 22050.0;
        v[i] += 0.5 * std::sin(2 * kPi * 190.0 * t) * std::exp(-t / 0.03);
    }
    return Instrument("Brush", OneShot("brush", v, 22050.0, 22050.0), {}, -1, 0);
}

XmInstrument Hat() {
    return Instrument("Hat", OneShot("hat", Noise(0.08, 0.018, 0.9, 0.6, 9), 22050.0, 22050.0), {}, -1, 0);
}

XmInstrument Shaker() {
    std::vector<double> v = Noise(0.16, 0.04, 0.7, 0.4, 10);
    // a soft onset, as of grains settling
    for (size_t i = 0; i < v.size(); ++i) v[i] *= std::min(1.0, i / (22050.0 * 0.02));
    return Instrument("Shaker", OneShot("shaker", v, 22050.0, 22050.0), {}, -1, 0);
}

XmInstrument Rim() {
    const double rate = 22050.0;
    std::vector<double> v = Noise(0.09, 0.01, 0.8, 0.3, 11);
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / rate;
        v[i] = 0.4 * v[i] + std::sin(2 * kPi * 1250.0 * t) * std::exp(-t / 0.018);
    }
    return Instrument("Rim", OneShot("rim", v, rate, rate), {}, -1, 0);
}

// ---- harmony ---------------------------------------------------------------------------

struct Chord {
    int root;     // pitch class, 0 = C
    bool minor;
};

// The classes wrap to 0..11 but stay in the order root, third, fifth, because the callers pick
// them by index. B minor gives {11, 2, 6}.
std::vector<int> ChordTones(const Chord& c) { return {c.root, (c.root + (c.minor ? 3 : 4)) % 12, (c.root + 7) % 12}; }

// The note (1 = C-0) of pitch class pc nearest to target.
int Nearest(int pc, int target) {
    // The candidates are 1..96 for pc in 0..11, so a result never reaches the key-off value 97.
    // The strict comparison keeps the lower note on a tie: for class 0 and target 31, notes 25 and
    // 37 are both 6 away, and 25 wins.
    int best = 0, bestDistance = 1000;
    for (int octave = 0; octave < 8; ++octave) {
        int n = 1 + octave * 12 + pc;
        if (std::abs(n - target) < bestDistance) {
            best = n;
            bestDistance = std::abs(n - target);
        }
    }
    return best;
}

// Three pad notes for the chord, moving as little as possible from the previous voicing.
std::vector<int> Voice(const Chord& c, const std::vector<int>& previous, int low, int high) {
    // Tries each inversion on each possible base note, stacks the other two tones as closely as
    // they fit above it, and keeps the cheapest result. After D major as {46, 51, 55}, B minor
    // becomes {48, 51, 55}: one voice moves, by 2 semitones.
    std::vector<int> tones = ChordTones(c);
    std::vector<int> best;
    int bestCost = 1 << 30;
    for (int inversion = 0; inversion < 3; ++inversion) {
        // Neighbouring tones of a triad lie at most 5 semitones apart, so any 5 base notes in a
        // row include one. The range 44..62 gives bases 44..50, which is enough. With high - low
        // under 16 the result could be empty, and Arrange reads three notes from it unchecked.
        for (int base = low; base <= high - 12; ++base) {
            int pc = tones[inversion];
            if ((base - 1) % 12 != pc) continue;
            std::vector<int> v = {base};
            for (int k = 1; k < 3; ++k) {
                int n = v.back() + 1;
                while ((n - 1) % 12 != tones[(inversion + k) % 3]) ++n;
                v.push_back(n);
            }
            if (v.back() > high) continue;
            int cost = 0;
            // The first chord has nothing to move from, so it is drawn to the middle of the range,
            // 53 for 44..62.
            for (int k = 0; k < 3; ++k) cost += previous.empty() ? std::abs(v[k] - (low + high) / 2) : std::abs(v[k] - previous[k]);
            if (cost < bestCost) {
                bestCost = cost;
                best = v;
            }
        }
    }
    return best;
}

bool InScale(int note, int key, bool minor) {
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    static const int natural[] = {0, 2, 3, 5, 7, 8, 10};
    // Adding 12 keeps the class from going negative when it lies below the key: C-4 (49) in D
    // major gives 0 - 2 + 12 = 10, which is not in the scale.
    int pc = ((note - 1) % 12 - key + 12) % 12;
    // Both tables must have the same length; otherwise the conditional would yield a pointer,
    // which this loop cannot walk.
    for (int s : minor ? natural : major)
        if (s == pc) return true;
    return false;
}

int ScaleStep(int note, int steps, int key, bool minor) {
    // Counts scale notes, not semitones: two steps up from D-4 (51) in D major end on 55. The
    // start may lie outside the scale, as G sharp does when E major comes up in A minor; the first
    // step then lands on the next scale note. Zero steps return the note unchanged.
    int dir = steps > 0 ? 1 : -1;
    for (int k = 0; k < std::abs(steps); ++k) {
        note += dir;
        while (!InScale(note, key, minor)) note += dir;
    }
    return note;
}

// ---- arrangement -----------------------------------------------------------------------

struct Song {
    XmModule module;
    int rowsPerBar = 16;
    int key = 0;
    bool minor = false;
    // MelodyBar folds notes into this range by octaves, so it must hold at least 12 notes; with
    // fewer, folding up and then down could end below the lower limit.
    int melodyLow = 0, melodyHigh = 0;
    double gain = 1.0;   // applied to every volume of the arrangement
};

void Put(XmPattern& p, int row, int channel, uint8_t note, uint8_t instrument, int volume) {
    // Rows outside the pattern are dropped silently, but the channel is not checked. A call
    // overwrites the cell's note, instrument and volume and leaves its effect alone.
    if (row < 0 || row >= p.rows) return;
    XmCell& c = p.At(row, channel);
    c.note = note;
    c.instrument = note == kKeyOff ? 0 : instrument;
    // Column values 0x10..0x50 set volume 0..64, while 0 leaves the column empty. Volume 0
    // therefore silences a note, whereas -1, as passed for key-offs, sets no volume at all.
    c.volume = volume >= 0 ? static_cast<uint8_t>(0x10 + std::clamp(volume, 0, 64)) : 0;
}

struct Section {
    std::vector<Chord> chords;   // one per bar
    int melodySeed;              // 0: no melody
    int variation;               // changes the last bar of the melody
    int drums;                   // 0 none, 1 light, 2 full
    bool arp;
    bool bass;
};

// One melody bar: rhythm from a few templates, strong beats on chord tones, steps between.
void MelodyBar(Song& song, XmPattern& p, int bar, const Chord& chord, uint32_t seed, bool lastBar, int channel,
               uint8_t instrument, int* previousNote) {
    // Each pair is {start row, length in rows}, in row order and within the bar. A key-off is
    // written only where no note starts exactly at the end of the last one, and a note that
    // reaches the bar's end here gets none.
    static const std::vector<std::vector<std::pair<int, int>>> four = {
        {{0, 6}, {6, 2}, {8, 8}},        {{0, 4}, {4, 4}, {8, 6}},   {{0, 10}, {10, 2}, {12, 4}},
        {{2, 6}, {8, 4}, {12, 4}},       {{0, 8}, {8, 8}},           {{0, 3}, {3, 3}, {6, 2}, {8, 8}},
    };
    static const std::vector<std::vector<std::pair<int, int>>> three = {
        {{0, 6}, {6, 6}}, {{0, 8}, {8, 4}}, {{0, 4}, {4, 2}, {6, 6}}, {{0, 4}, {4, 4}, {8, 4}}, {{2, 4}, {6, 6}},
    };
    Rng rng(seed);
    const auto& templates = song.rowsPerBar == 16 ? four : three;
    std::vector<std::pair<int, int>> rhythm = templates[rng.Below(static_cast<int>(templates.size()))];
    // One note of 14 rows out of 16, or 10 out of 12, so the phrase ends with a short rest.
    if (lastBar) rhythm = {{0, song.rowsPerBar - 2}};
    std::vector<int> tones = ChordTones(chord);
    int base = bar * song.rowsPerBar;
    for (size_t k = 0; k < rhythm.size(); ++k) {
        int row = rhythm[k].first, length = rhythm[k].second;
        int note;
        bool strong = row == 0 || row == song.rowsPerBar / 2 || lastBar;
        if (strong || *previousNote == 0) {
            // A previous note of 0 means none has been played yet, and the target is then the
            // middle of the range, 62 for 54..71. Later targets lie within 2 semitones of the
            // previous note, so the chord tone chosen stays close to it.
            int target = *previousNote ? *previousNote + rng.Below(5) - 2 : (song.melodyLow + song.melodyHigh) / 2;
            note = Nearest(tones[rng.Below(3)], target);
            // The index comes out as 0 or 2, never 1, so the phrase closes on the root or fifth
            // and not on the third.
            if (lastBar) note = Nearest(tones[rng.Below(2) * 2 % 3], *previousNote ? *previousNote : target);
        } else {
            int steps = rng.Below(5) - 2;
            // Without this the note would repeat; it also makes one step up twice as likely as
            // each other move.
            if (steps == 0) steps = 1;
            note = ScaleStep(*previousNote, steps, song.key, song.minor);
        }
        while (note < song.melodyLow) note += 12;
        while (note > song.melodyHigh) note -= 12;
        int volume = strong ? 44 : 36;
        Put(p, base + row, channel, static_cast<uint8_t>(note), instrument, volume);
        int end = row + length;
        bool followed = k + 1 < rhythm.size() && rhythm[k + 1].first == end;
        if (!followed && end < song.rowsPerBar) Put(p, base + end, channel, kKeyOff, 0, -1);
        if (!followed && end >= song.rowsPerBar && lastBar) Put(p, base + song.rowsPerBar - 1, channel, kKeyOff, 0, -1);
        *previousNote = note;
    }
}

struct Parts {
    // instrument numbers (1-based) and channel plan
    uint8_t pad, bass, lead, arp, kick, snare, hat;
    // It must be a channel the drums leave free: 16-row bars put the kick on channel 9, while
    // 12-row bars put it on 10 and leave 9 open.
    int echoChannel;   // -1: no echo of the arpeggio
};

XmPattern Arrange(Song& song, const Section& s, const Parts& parts, std::vector<int>* padVoicing,
                  int* melodyNote) {
    // Channel 0 is the bass, 1-3 and 4-6 the pads, 7 the lead, 8 the arpeggio, 9-11 the drums, and
    // 12 and 13 the lead's echoes, so the module needs 14 channels. The order of steps matters:
    // the echoes are copied from the finished lead, and the gain comes last to cover them too.
    // padVoicing and melodyNote are both read and updated, which carries the harmony and the line
    // into the next section.
    XmModule& m = song.module;
    const int bars = static_cast<int>(s.chords.size());
    XmPattern p(bars * song.rowsPerBar, m.channels);
    const int R = song.rowsPerBar;
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = s.chords[bar];
        const int base = bar * R;
        // pad: alternate between two groups of three channels so each release overlaps the next attack
        std::vector<int> voicing = Voice(c, *padVoicing, 44, 62);
        *padVoicing = voicing;
        // Four-bar sections end on channels 4-6, so the next one can start on 1-3. A section with
        // an odd number of bars would put two bars running on the same channels and cut off a
        // release.
        int group = (bar % 2) ? 4 : 1;
        for (int k = 0; k < 3; ++k) {
            Put(p, base, group + k, static_cast<uint8_t>(voicing[k]), parts.pad, 30);
            Put(p, base + R - 1, group + k, kKeyOff, 0, -1);
        }
        // bass
        if (s.bass) {
            // Roots nearest 31 fall in 25..36. The fifth below is sought near root + 5, which
            // picks the one above the root, at most 43, just under the pad's lowest note of 44.
            int root = Nearest(c.root, 31);
            Put(p, base, 0, static_cast<uint8_t>(root), parts.bass, 50);
            if (R == 16) {
                Put(p, base + 10, 0, kKeyOff, 0, -1);
                Put(p, base + 12, 0, static_cast<uint8_t>(Nearest((c.root + 7) % 12, root + 5)), parts.bass, 38);
                Put(p, base + 15, 0, kKeyOff, 0, -1);
            } else {
                Put(p, base + 8, 0, static_cast<uint8_t>(Nearest((c.root + 7) % 12, root + 5)), parts.bass, 36);
                Put(p, base + 11, 0, kKeyOff, 0, -1);
            }
        }
        // arpeggio
        if (s.arp) {
            std::vector<int> tones = ChordTones(c);
            int root = Nearest(c.root, 57);
            std::vector<int> figure;
            if (R == 16)
                figure = {root, Nearest(tones[1], root + 4), Nearest(tones[2], root + 7), root + 12,
                          Nearest(tones[2], root + 7), Nearest(tones[1], root + 4), Nearest(tones[2], root + 7), root + 12};
            else
                figure = {root, Nearest(tones[2], root + 7), Nearest(tones[1], root + 15), Nearest(tones[2], root + 7),
                          root + 12, Nearest(tones[2], root + 7)};
            // The figure's length must divide the bar: 16 / 8 and 12 / 6 both give 2 rows, leaving
            // the row between two notes free for the echo.
            int stepRows = R / static_cast<int>(figure.size());
            for (size_t k = 0; k < figure.size(); ++k) {
                int volume = (k == 0) ? 34 : 26;
                Put(p, base + static_cast<int>(k) * stepRows, 8, static_cast<uint8_t>(figure[k]), parts.arp, volume);
                if (parts.echoChannel >= 0)
                    Put(p, base + static_cast<int>(k) * stepRows + 1, parts.echoChannel, static_cast<uint8_t>(figure[k] + 12),
                        parts.arp, 10);
            }
        }
        // melody
        if (s.melodySeed) {
            // Sections that share a melodySeed repeat the same random draws bar by bar, though
            // their notes can differ, since melodyNote may come in with another value. Seed 1 in
            // bar 2 gives 102.
            uint32_t seed = static_cast<uint32_t>(s.melodySeed * 100 + bar);
            // A non-zero variation reseeds the last bar alone and lets it keep a template rhythm;
            // with 0 the bar becomes the single closing note.
            if (bar == bars - 1) seed += static_cast<uint32_t>(s.variation) * 7919u;
            MelodyBar(song, p, bar, c, seed, bar == bars - 1 && s.variation == 0, 7, parts.lead, melodyNote);
        }
        // drums
        if (s.drums) {
            if (R == 16) {
                // Note 49 is C-4, where the drum samples play at the rate they were made at. The
                // 61 used in 12-row bars is an octave higher, so that sample runs twice as fast.
                Put(p, base, 9, 49, parts.kick, 44);
                if (s.drums > 1) Put(p, base + 10, 9, 49, parts.kick, 28);
                Put(p, base + 4, 10, 49, parts.snare, s.drums > 1 ? 30 : 20);
                Put(p, base + 12, 10, 49, parts.snare, s.drums > 1 ? 34 : 22);
                // light: offbeat eighths only; full: every eighth, the offbeats a little louder
                for (int r = s.drums > 1 ? 0 : 2; r < R; r += s.drums > 1 ? 2 : 4)
                    Put(p, base + r, 11, 49, parts.hat, (r % 4 == 0) ? 12 : 18);
            } else {
                Put(p, base, 10, 49, parts.kick, 40);
                if (s.drums > 1) Put(p, base + 6, 10, 61, parts.snare, 18);
                for (int r = 3; r < R; r += 6) Put(p, base + r, 11, 49, parts.hat, s.drums > 1 ? 26 : 18);
            }
        }
    }
    // The lead's echo: two taps, 3 and 6 rows late, softer, one to each side. A tap whose key-off
    // would fall past the pattern's end is keyed off on its last row instead.
    const struct {
        int channel, delay;
        double level;
        uint8_t pan;
    } taps[] = {{12, 3, 0.38, 0x48}, {13, 6, 0.2, 0xB8}};
    for (const auto& tap : taps) {
        bool sounding = false;
        for (int row = 0; row < p.rows; ++row) {
            const XmCell& lead = p.At(row, 7);
            if (!lead.note) continue;
            int at = row + tap.delay;
            // Rows only rise, so once one tap falls past the end, all later ones would too.
            if (at >= p.rows) {
                if (sounding) Put(p, p.rows - 1, tap.channel, kKeyOff, 0, -1);
                break;
            }
            if (lead.note == kKeyOff) {
                Put(p, at, tap.channel, kKeyOff, 0, -1);
                sounding = false;
            } else {
                // The column's 0x10 comes off before scaling, and Put adds it back: a lead volume
                // of 44 gives 17 on the first tap and 9 on the second.
                Put(p, at, tap.channel, lead.note, lead.instrument,
                    static_cast<int>(std::lround((lead.volume - 0x10) * tap.level)));
                p.At(at, tap.channel).effect = 0x08;   // set panning
                p.At(at, tap.channel).param = tap.pan;
                sounding = true;
            }
        }
        // Without this a tap could ring on into the next pattern. The test spares whatever already
        // stands on the last row.
        if (sounding && !p.At(p.rows - 1, tap.channel).note) Put(p, p.rows - 1, tap.channel, kKeyOff, 0, -1);
    }
    // the arpeggio a little to the right
    for (int row = 0; row < p.rows; ++row) {
        XmCell& cell = p.At(row, 8);
        if (cell.note && cell.note != kKeyOff) {
            cell.effect = 0x08;
            cell.param = 0xA0;
        }
    }
    // Empty volume columns stay empty. With gain 1.6 a strong melody note goes from 44 to 70 and
    // is capped at 64, while a weak one goes from 36 to 58, so the cap narrows the gap between
    // them.
    for (XmCell& cell : p.cells)
        if (cell.volume >= 0x10)
            cell.volume = static_cast<uint8_t>(0x10 + std::min(64L, std::lround((cell.volume - 0x10) * song.gain)));
    return p;
}

Chord C(int root, bool minor = false) { return {root, minor}; }

XmModule HarbourLights() {
    Song song;
    XmModule& m = song.module;
    m.name = "Harbour lights";
    m.channels = 14;
    // With 6 ticks a row and 2.5 / 96 s a tick, a 16-row bar lasts 2.5 s and the eight four-bar
    // sections 80 s, above the 60 s that Check demands.
    m.tempo = 6;
    m.bpm = 96;
    song.rowsPerBar = 16;
    song.key = 2;   // D major
    song.minor = false;
    song.melodyLow = 54;
    song.melodyHigh = 71;
    song.gain = 1.6;
    m.instruments = {WarmPad(), RoundBass(), Flute(), Pluck(), Kick(70.0), Brush(), Hat()};
    // The first seven numbers are 1-based positions in the instrument list above, so a change of
    // order there must be matched here.
    Parts parts{1, 2, 3, 4, 5, 6, 7, -1};

    const int D = 2, E = 4, Fs = 6, G = 7, A = 9, B = 11;
    std::vector<Chord> a = {C(D), C(B, true), C(G), C(A)};
    std::vector<Chord> b = {C(B, true), C(G), C(D), C(A)};
    std::vector<Chord> c = {C(G), C(A), C(Fs, true), C(B, true)};
    std::vector<Chord> d = {C(E, true), C(G), C(A), C(A)};
    std::vector<Section> sections = {
        {a, 0, 0, 0, false, true}, {a, 1, 0, 1, true, true}, {b, 2, 0, 1, true, true}, {a, 1, 1, 2, true, true},
        {c, 3, 0, 2, true, true},  {d, 4, 0, 2, true, true}, {b, 0, 0, 1, true, true}, {a, 1, 2, 1, true, true},
    };
    std::vector<int> voicing;
    int melodyNote = 0;
    for (const Section& s : sections) {
        m.patterns.push_back(Arrange(song, s, parts, &voicing, &melodyNote));
        m.orders.push_back(static_cast<uint8_t>(m.orders.size()));
    }
    m.restart = 1;   // the intro plays once; the loop returns to the first verse
    return m;
}

XmModule NightGarden() {
    Song song;
    XmModule& m = song.module;
    m.name = "Night garden";
    m.channels = 14;
    m.tempo = 6;
    // A row lasts 0.1875 s at this speed, so 32 bars of 12 rows make 72 s; a faster tempo or fewer
    // sections could fall under Check's 60 s.
    m.bpm = 80;
    song.rowsPerBar = 12;   // three beats of four rows
    song.key = 9;           // A minor
    song.minor = true;
    song.melodyLow = 57;
    song.melodyHigh = 74;
    song.gain = 1.5;
    m.instruments = {HollowPad(), SubBass(), Whistle(), Bell(), Kick(40.0), Rim(), Shaker()};
    Parts parts{1, 2, 3, 4, 5, 6, 7, 9};

    const int Cn = 0, Dn = 2, E = 4, F = 5, G = 7, A = 9;
    std::vector<Chord> a = {C(A, true), C(F), C(Cn), C(G)};
    std::vector<Chord> b = {C(Dn, true), C(A, true), C(E), C(A, true)};
    std::vector<Chord> c = {C(F), C(G), C(E, true), C(A, true)};
    std::vector<Chord> d = {C(Dn, true), C(G), C(Cn), C(E)};
    std::vector<Section> sections = {
        {a, 0, 0, 0, true, false}, {a, 11, 0, 1, true, true}, {b, 12, 0, 1, true, true}, {c, 13, 0, 2, true, true},
        {a, 11, 1, 2, true, true}, {d, 14, 0, 2, true, true}, {c, 0, 0, 1, true, true},  {d, 15, 0, 1, true, true},
    };
    std::vector<int> voicing;
    int melodyNote = 0;
    for (const Section& s : sections) {
        m.patterns.push_back(Arrange(song, s, parts, &voicing, &melodyNote));
        m.orders.push_back(static_cast<uint8_t>(m.orders.size()));
    }
    m.restart = 1;
    return m;
}

// ---- check -------------------------------------------------------------------------------

void Log(const char* message, void*) { std::fprintf(stderr, "make_music: libopenmpt: %s\n", message); }

bool Check(const std::vector<uint8_t>& bytes, const char* name) {
    int error = 0;
    const char* errorMessage = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), Log, nullptr, nullptr,
                                                             nullptr, &error, &errorMessage, nullptr);
    if (!mod) {
        std::fprintf(stderr, "make_music: %s: libopenmpt refuses it (%s)\n", name, errorMessage ? errorMessage : "?");
        openmpt_free_string(errorMessage);
        return false;
    }
    // The caller owns this string, so it is compared first and then freed.
    const char* type = openmpt_module_get_metadata(mod, "type");
    bool isXm = type && std::strcmp(type, "xm") == 0;
    openmpt_free_string(type);
    double seconds = openmpt_module_get_duration_seconds(mod);
    std::vector<float> buffer(2 * 48000 * 10);
    // Ten seconds of stereo fill the buffer's 960,000 floats exactly. A smaller frame count means
    // rendering stopped early, which fails the test below.
    size_t frames = openmpt_module_read_interleaved_float_stereo(mod, 48000, 48000 * 10, buffer.data());
    double peak = 0, sum = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(buffer[i])));
        sum += static_cast<double>(buffer[i]) * buffer[i];
    }
    double rms = frames ? std::sqrt(sum / (frames * 2)) : 0;
    openmpt_module_destroy(mod);
    std::printf("%s: xm %s, %.1f s, first 10 s: peak %.3f, rms %.3f\n", name, isXm ? "yes" : "no", seconds, peak, rms);
    if (!isXm || seconds < 60.0 || frames < 48000 * 10 || rms < 0.02 || peak >= 0.99) {
        std::fprintf(stderr, "make_music: %s fails the check\n", name);
        return false;
    }
    return true;
}

bool Write(const std::string& folder, const char* name, const XmModule& m) {
    std::vector<uint8_t> bytes = WriteXm(m);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_music: %s breaks a limit of the format\n", name);
        return false;
    }
    // Checked before the file is opened, so a module that fails leaves any file already there
    // untouched.
    if (!Check(bytes, name)) return false;
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_music: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music OUTDIR\n");
        return 1;
    }
    bool ok = Write(argv[1], FIRST_MODULE, HarbourLights());
    // The call stands before && ok, so the second module is still built and reported when the
    // first has failed.
    ok = Write(argv[1], SECOND_MODULE, NightGarden()) && ok;
    return ok ? 0 : 1;
}
