// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/Reading.h"

#include <QObject>
#include <QTimer>

#include <functional>

class ISound;

// The tone readout: while running, it takes a reading ten times a second and
// sets the sound's tone from it, the pitch from the strength (or from C/N when
// chosen and reported) on ToneScale; the lock beeps sound when the reading's
// lock comes and goes (a start on a locked signal counts as lock gained). No
// tone while the reading is not tuned. Which of voice, tone, both or off the
// user wants is the caller's business: it starts this readout for "tone" and
// "both" (with ISound::setDucking(true) for "both") and stops it otherwise.
class ToneReadout final : public QObject
{
    Q_OBJECT

public:
    enum class Pitch { Strength, CarrierToNoise };

    static constexpr int IntervalMs = 100;

    ToneReadout(std::function<Reading()> read, ISound &sound, QObject *parent = nullptr);
    ~ToneReadout() override;

    // C/N falls back to strength for a reading without it.
    void setPitch(Pitch pitch);
    Pitch pitch() const { return pitch_; }

    // Reads at once, then every IntervalMs.
    void start();
    // Ends the tone at once.
    void stop();
    bool isRunning() const { return timer_.isActive(); }

private:
    void onTick();

    std::function<Reading()> read_;
    ISound &sound_;
    QTimer timer_;
    Pitch pitch_ = Pitch::Strength;
    bool locked_ = false;
};
