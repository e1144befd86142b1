// SPDX-License-Identifier: GPL-3.0-or-later
// The tone's samples as the sound worker renders them, before any device.
#include "platform/ToneSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;
// Held as a double, so the pitch and time arithmetic below divides in floating point.
constexpr double Rate = ToneSynth::Rate;
// The level scaled to the 16-bit full scale, so limits built on it are in sample units and follow
// a change of ToneLevel.
constexpr double ToneAmplitude = ToneSynth::ToneLevel * 32767;

// Rounds to the nearest frame, so a product that lands just below a whole number does not lose a
// frame.
std::size_t frames(double seconds)
{
    return std::size_t(std::lround(seconds * Rate));
}

// Renders the next stretch of sound. The synth keeps its state between calls, so a test changes a
// setting and renders again to hear the transition. Piece sizes run 1, 4, 13, 40, 121, 364, 84 and
// so on, staying within 1 to 1009; the last is cut to fit the buffer.
Samples render(ToneSynth &synth, double seconds)
{
    Samples s(frames(seconds));
    // In uneven pieces, as the device asks for them.
    for (std::size_t at = 0, piece = 1; at < s.size(); at += piece, piece = piece * 3 % 1009 + 1)
        synth.render(s.data() + at, std::min(piece, s.size() - at));
    return s;
}

Samples join(Samples a, const Samples &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Positions, in fractional frames, where the wave rises through zero. The point between two
// samples is interpolated linearly: -100 followed by 300 crosses a quarter of a frame after the
// first. The divisor cannot be zero, as the earlier sample is negative and the later one is not.
std::vector<double> crossings(const Samples &s, std::size_t from, std::size_t to)
{
    std::vector<double> c;
    // Starts at 1 at the earliest, because each step reads the sample before it.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            c.push_back(double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]));
    return c;
}

// The pitch of the period that starts after `from`.
double pitchAt(const Samples &s, std::size_t from)
{
    // Only the first two crossings count, so during a glide this is the pitch of one period and
    // not an average.
    const auto c = crossings(s, from, s.size());
    return c.size() >= 2 ? Rate / (c[1] - c[0]) : 0.0;
}

// Mean pitch over the whole periods between the first and last crossing: 11 crossings spanning
// 1000 frames are 10 periods of 100 frames. Fewer than two crossings give 0.
double pitchOver(const Samples &s, std::size_t from, std::size_t to)
{
    const auto c = crossings(s, from, to);
    return c.size() >= 2 ? Rate * double(c.size() - 1) / (c.back() - c.front()) : 0.0;
}

// Largest magnitude in the range, which is cut at the end of the samples; an empty range gives 0.
int peak(const Samples &s, std::size_t from, std::size_t to)
{
    int p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i)
        p = std::max(p, std::abs(int(s[i])));
    return p;
}

// Largest jump between neighbouring samples. A click shows up here as a jump steeper than the wave
// itself could make; compare with slope().
int largestStep(const Samples &s)
{
    int step = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        step = std::max(step, std::abs(int(s[i]) - int(s[i - 1])));
    return step;
}

// Steepest change per frame of a sine, from its derivative at the zero crossing. It grows with
// both pitch and amplitude, so a bound for a changing sound takes the largest of each.
double slope(double hz, double amplitude)
{
    return 2 * std::numbers::pi * hz * amplitude / Rate;
}

struct Glide
{
    double from;
    double to;
};

void PrintTo(const Glide &g, std::ostream *os)
{
    *os << g.from << "Hz_to_" << g.to << "Hz";
}

class ToneGlide : public ::testing::TestWithParam<Glide>
{ };

TEST_P(ToneGlide, MovesExponentiallyWithoutABreak)
{
    // The first pitch is held for 0.2 s before the change, so the glide is measured from a steady
    // tone.
    const auto [from, to] = GetParam();
    ToneSynth synth;
    synth.setTone(from);
    Samples s = render(synth, 0.2);
    EXPECT_NEAR(pitchAt(s, frames(0.001)), from, from * 0.01) << "a tone starts at its pitch";
    synth.setTone(to);
    // Index of the first sample rendered after the new pitch was set; the times below count from
    // here.
    const std::size_t change = s.size();
    s = join(s, render(synth, 0.2));

    // Phase continuous: no step larger than the steepest wave of the two makes.
    EXPECT_LE(largestStep(s), slope(std::max(from, to), ToneAmplitude) * 1.01);
    // Still on its way after 5 ms, 95 % of the (logarithmic) way after 30 ms,
    // there after 60 ms.
    const double early = pitchAt(s, change + frames(0.005));
    // Distances are compared as logarithms, so up and down glides share one limit. From 200 to
    // 2000 Hz, 30 % of the way left means the pitch must still be under about 1002 Hz.
    EXPECT_GT(std::abs(std::log(early / to)), 0.3 * std::abs(std::log(from / to))) << early << " Hz";
    const double at30 = pitchOver(s, change + frames(0.028), change + frames(0.034));
    // Leaves some room around the 5 % that should remain: for 200 to 2000 Hz the mean over these 6
    // ms must exceed about 1664 Hz.
    EXPECT_LT(std::abs(std::log(at30 / to)), 0.08 * std::abs(std::log(from / to))) << at30 << " Hz";
    EXPECT_NEAR(pitchOver(s, change + frames(0.06), s.size()), to, to * 0.005);
    EXPECT_NEAR(synth.frequency(), to, to * 1e-6);
}

// A tenfold step and a step of about 1.26 times, each upwards and downwards.
INSTANTIATE_TEST_SUITE_P(Steps, ToneGlide,
                         ::testing::Values(Glide{200, 2000}, Glide{2000, 200}, Glide{502, 632}, Glide{1589, 1262}));

TEST(Tone, EndsWithAShortFade)
{
    ToneSynth synth;
    synth.setTone(440);
    Samples s = render(synth, 0.1);
    // A pitch of 0 switches the tone off, but the synth stays active until the fade has been
    // rendered.
    synth.setTone(0);
    EXPECT_TRUE(synth.active()) << "the fade is still to come";
    const std::size_t off = s.size();
    s = join(s, render(synth, 0.05));
    EXPECT_FALSE(synth.active());
    // One frame beyond the ramp the output must be exactly zero, not merely quiet.
    EXPECT_EQ(peak(s, off + frames(ToneSynth::GainRamp) + 1, s.size()), 0);
    // 2 ms is most of a 440 Hz period, so the window holds at least one crest wherever the phase
    // stood.
    EXPECT_GT(peak(s, off, off + frames(0.002)), 0.5 * ToneAmplitude) << "not cut before the fade";
    EXPECT_LE(largestStep(s), slope(440, ToneAmplitude) * 1.01);
}

TEST(Tone, DucksUnderAClipOnlyWhenAsked)
{
    for (bool ducking : {false, true}) {
        ToneSynth synth;
        synth.setDucking(ducking);
        synth.setTone(1000);
        Samples s = render(synth, 0.05);
        // The clip spans 0.05 to 0.15 s of the joined samples. The windows below start 20 ms after
        // its beginning and 30 ms after its end, leaving the gain time to settle.
        synth.setClip(Samples(frames(0.1), 0)); // a silent clip shows the tone alone
        s = join(s, render(synth, 0.2));
        const double under = peak(s, frames(0.07), frames(0.14));
        const double after = peak(s, frames(0.18), s.size());
        EXPECT_NEAR(under, ducking ? ToneAmplitude * ToneSynth::DuckedGain : ToneAmplitude, 0.02 * ToneAmplitude)
            << "ducking " << ducking;
        EXPECT_NEAR(after, ToneAmplitude, 0.02 * ToneAmplitude);
        // The gain must move gradually too: a sudden change of level would exceed the tone's own
        // slope.
        EXPECT_LE(largestStep(s), slope(1000, ToneAmplitude) * 1.01);
    }
}

TEST(Tone, MixesTheClipIn)
{
    ToneSynth synth;
    Samples clip(frames(0.05));
    // A sawtooth from -5000 to 4950 every 200 frames. The unsigned subtraction wraps, and the cast
    // to 16 bits brings back the negative value.
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = std::int16_t(i % 200 * 50 - 5000);
    synth.setClip(clip);
    EXPECT_TRUE(synth.active());
    const Samples s = render(synth, 0.1);
    // Compared sample by sample from the first frame, so a delay, a fade-in or any scaling of the
    // clip fails.
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), s.begin())) << "without the tone a clip passes unchanged";
    EXPECT_EQ(peak(s, clip.size(), s.size()), 0);
    EXPECT_FALSE(synth.active());
}

struct Beep
{
    BeepKind kind;
    std::vector<std::pair<double, double>> blips; // start, length in seconds
    // Expected pitch of each blip.
    double hz;
};

void PrintTo(const Beep &b, std::ostream *os)
{
    *os << (b.kind == BeepKind::LockGained ? "LockGained" : "LockLost");
}

class Beeps : public ::testing::TestWithParam<Beep>
{ };

TEST_P(Beeps, SoundOverTheDuckedTone)
{
    const Beep &beep = GetParam();
    ToneSynth synth;
    synth.setTone(300);
    Samples s = render(synth, 0.05);
    const std::size_t start = s.size();
    synth.beep(beep.kind);
    s = join(s, render(synth, 0.5));
    // About 9830, a threshold that the blips must exceed and the ducked tone alone must stay
    // below.
    const int loud = int(0.3 * 32767);
    for (const auto &[at, length] : beep.blips) {
        // The checks trim 10 ms from both ends of a blip to keep its edges out. The 5 % pitch
        // tolerance allows for the 300 Hz tone mixed in, which shifts the zero crossings.
        const std::size_t from = start + frames(at), to = from + frames(length);
        EXPECT_GT(peak(s, from + frames(0.01), to - frames(0.01)), loud);
        EXPECT_NEAR(pitchOver(s, from + frames(0.01), to - frames(0.01)), beep.hz, beep.hz * 0.05);
        EXPECT_LT(peak(s, to + frames(0.006), to + frames(0.02)), loud) << "ends after " << length << " s";
    }
    // The steepest possible sum: both amplitudes together at the higher of the two pitches.
    EXPECT_LE(largestStep(s), slope(std::max(beep.hz, 300.0), ToneSynth::BeepLevel * 32767 + ToneAmplitude) * 1.01);
    // After the beep the tone is back at full level.
    EXPECT_NEAR(peak(s, s.size() - frames(0.05), s.size()), ToneAmplitude, 0.02 * ToneAmplitude);
}

// The quiet check reaches 20 ms past a blip, which fits in the 50 ms gap between the two
// LockGained blips.
INSTANTIATE_TEST_SUITE_P(Kinds, Beeps,
                         ::testing::Values(Beep{BeepKind::LockGained, {{0, 0.07}, {0.12, 0.07}}, 1760},
                                           Beep{BeepKind::LockLost, {{0, 0.3}}, 220}));

struct Conversion
{
    unsigned channels;
    unsigned rate;
};

void PrintTo(const Conversion &c, std::ostream *os)
{
    *os << c.channels << "ch_" << c.rate << "Hz";
}

class ToMono : public ::testing::TestWithParam<Conversion>
{ };

TEST_P(ToMono, KeepsTheWaveAndItsLength)
{
    const auto [channels, rate] = GetParam();
    // 441 Hz in every channel, the second channel at half level and opposite sign.
    const std::size_t n = rate / 10;
    Samples interleaved(n * channels);
    for (std::size_t f = 0; f < n; ++f) {
        const double v = 10000 * std::sin(2 * std::numbers::pi * 441 * double(f) / rate);
        interleaved[f * channels] = std::int16_t(std::lround(v));
        if (channels == 2)
            interleaved[f * channels + 1] = std::int16_t(std::lround(-v / 2));
    }
    // Averaging the channels gives (v - v/2) / 2 = v/4, hence the level of 2500 for stereo. Taking
    // one channel or summing them would give a different level or sign.
    const Samples mono = ToneSynth::toMono(interleaved.data(), n, channels, rate);
    EXPECT_NEAR(double(mono.size()), Rate / 10, 1.0);
    const double level = channels == 2 ? 2500 : 10000;
    // Linear interpolation's own error on a sine: A (w h)^2 / 8.
    const double step = 2 * std::numbers::pi * 441 / rate;
    // For mono at 8000 Hz the step is about 0.346 radians, so the interpolation term is 150 and
    // the whole tolerance about 162.
    const double tolerance = level * step * step / 8 + 0.001 * level + 2;
    // Up to the source's last frame; past it there is nothing to interpolate towards.
    const auto covered = std::min(mono.size(), std::size_t(double(n - 1) * Rate / rate) + 1);
    // Stops at the first bad frame instead of reporting every later one. The expected sine uses
    // the absolute frame index, so a shift in time or a drift in rate fails as well.
    for (std::size_t i = 0; i < covered; ++i)
        ASSERT_NEAR(mono[i], level * std::sin(2 * std::numbers::pi * 441 * double(i) / Rate), tolerance)
            << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, ToMono,
                         ::testing::Values(Conversion{1, 44100}, Conversion{2, 44100}, Conversion{1, 22050},
                                           Conversion{2, 48000}, Conversion{1, 8000}));

} // namespace
