// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double FullScale = 32767.0;
constexpr double BlipEdge = 0.004; // seconds of raised-cosine edge: a beep starts and ends without a click

std::size_t framesOf(double seconds)
{
    return std::size_t(std::lround(seconds * ToneSynth::Rate));
}

} // namespace

void ToneSynth::setTone(double hz)
{
    if (!(hz > 0)) {
        target_ = 0;
        return;
    }
    // A tone starting from silence starts at its pitch; a sounding one glides there.
    if (gain_ <= 0)
        logFrequency_ = std::log(hz);
    target_ = hz;
    logTarget_ = std::log(hz);
}

void ToneSynth::setDucking(bool duckUnderClips)
{
    ducking_ = duckUnderClips;
}

void ToneSynth::beep(BeepKind kind)
{
    switch (kind) {
    case BeepKind::LockGained:
        blips_ = {{1760.0, 0, framesOf(0.07)}, {1760.0, framesOf(0.12), framesOf(0.07)}};
        break;
    case BeepKind::LockLost:
        blips_ = {{220.0, 0, framesOf(0.3)}};
        break;
    }
    beepAt_ = 0;
    beepLength_ = blips_.back().start + blips_.back().length;
}

void ToneSynth::setClip(std::vector<std::int16_t> samples)
{
    clip_ = std::move(samples);
    clipAt_ = 0;
}

void ToneSynth::dropSounds()
{
    clip_.clear();
    clipAt_ = 0;
    blips_.clear();
    beepAt_ = beepLength_ = 0;
    gain_ = 0;
}

double ToneSynth::frequency() const
{
    return std::exp(logFrequency_);
}

double ToneSynth::beepSample() const
{
    const std::size_t edge = framesOf(BlipEdge);
    for (const Blip &blip : blips_) {
        if (beepAt_ < blip.start || beepAt_ >= blip.start + blip.length)
            continue;
        const std::size_t t = beepAt_ - blip.start;
        const std::size_t fromEnd = blip.length - 1 - t;
        double envelope = 1.0;
        if (std::min(t, fromEnd) < edge)
            envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * double(std::min(t, fromEnd)) / double(edge));
        return BeepLevel * FullScale * envelope * std::sin(2 * std::numbers::pi * blip.hz * double(t) / Rate);
    }
    return 0.0;
}

void ToneSynth::render(std::int16_t *out, std::size_t frames)
{
    const double glide = 1.0 - std::exp(-1.0 / (GlideTimeConstant * Rate));
    const double gainStep = 1.0 / (GainRamp * Rate);
    for (std::size_t i = 0; i < frames; ++i) {
        double sample = 0.0;
        const bool ducked = (ducking_ && clipPlaying()) || beepPlaying();
        const double wanted = toneOn() ? (ducked ? DuckedGain : 1.0) : 0.0;
        gain_ = gain_ < wanted ? std::min(wanted, gain_ + gainStep) : std::max(wanted, gain_ - gainStep);
        if (gain_ > 0) {
            if (toneOn())
                logFrequency_ += (logTarget_ - logFrequency_) * glide;
            sample += ToneLevel * FullScale * gain_ * std::sin(2 * std::numbers::pi * phase_);
            phase_ += std::exp(logFrequency_) / Rate;
            phase_ -= std::floor(phase_);
        }
        if (beepPlaying()) {
            sample += beepSample();
            ++beepAt_;
        }
        if (clipPlaying())
            sample += clip_[clipAt_++];
        out[i] = std::int16_t(std::clamp(std::lround(sample), -32768L, 32767L));
    }
}

std::vector<std::int16_t> ToneSynth::toMono(const std::int16_t *samples, std::size_t frames, unsigned channels,
                                            unsigned rate)
{
    if (frames == 0 || channels == 0 || rate == 0)
        return {};
    auto frameAt = [&](std::size_t f) {
        double sum = 0;
        for (unsigned c = 0; c < channels; ++c)
            sum += samples[f * channels + c];
        return sum / channels;
    };
    if (rate == Rate && channels == 1)
        return std::vector<std::int16_t>(samples, samples + frames);
    const auto length = std::size_t(double(frames) * Rate / rate);
    std::vector<std::int16_t> mono(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double at = double(i) * rate / Rate;
        const auto f = std::min(std::size_t(at), frames - 1);
        const double next = f + 1 < frames ? frameAt(f + 1) : frameAt(f);
        const double value = frameAt(f) + (next - frameAt(f)) * (at - double(f));
        mono[i] = std::int16_t(std::clamp(std::lround(value), -32768L, 32767L));
    }
    return mono;
}
