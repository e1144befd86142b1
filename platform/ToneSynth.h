// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ISound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The samples of the tone readout, mono 16-bit at Rate: a sine that glides
// exponentially toward its latest pitch without a break in phase, the lock
// beeps over it, and a clip mixed in. Owned by the sound worker; not shared
// between threads.
class ToneSynth
{
public:
    static constexpr unsigned Rate = 44100;
    static constexpr double ToneLevel = 0.25;          // of full scale
    static constexpr double BeepLevel = 0.35;          // of full scale
    static constexpr double DuckedGain = 0.2;          // of the tone's level, under clips and beeps
    static constexpr double GlideTimeConstant = 0.010; // seconds: 95 % of a step in 30 ms
    static constexpr double GainRamp = 0.005;          // seconds from silent to full and back

    // hz <= 0 fades the tone out.
    void setTone(double hz);
    void setDucking(bool duckUnderClips);
    // Replaces a beep still sounding.
    void beep(BeepKind kind);
    // Mono samples at Rate; replaces the clip playing.
    void setClip(std::vector<std::int16_t> samples);
    // Forgets clip, beep and the tone's fade (the device is gone); the tone's pitch stays.
    void dropSounds();

    bool toneOn() const { return target_ > 0; }
    bool clipPlaying() const { return clipAt_ < clip_.size(); }
    bool beepPlaying() const { return beepAt_ < beepLength_; }
    // Anything left to render: tone on or fading, clip or beep.
    bool active() const { return toneOn() || gain_ > 0 || clipPlaying() || beepPlaying(); }
    double frequency() const;

    void render(std::int16_t *out, std::size_t frames);

    // 16-bit interleaved frames of any channel count and rate as mono at Rate:
    // channels averaged, linear interpolation between frames.
    static std::vector<std::int16_t> toMono(const std::int16_t *samples, std::size_t frames, unsigned channels,
                                            unsigned rate);

private:
    struct Blip
    {
        double hz;
        std::size_t start;  // frames from the beep's start
        std::size_t length; // frames
    };

    double beepSample() const;

    double target_ = 0;       // Hz
    double logTarget_ = 0;    // ln of target_
    double logFrequency_ = 0; // ln of the pitch now
    double phase_ = 0;        // cycles, 0..1
    double gain_ = 0;         // 0..1
    bool ducking_ = false;

    std::vector<std::int16_t> clip_;
    std::size_t clipAt_ = 0;

    std::vector<Blip> blips_;
    std::size_t beepAt_ = 0;
    std::size_t beepLength_ = 0;
};
