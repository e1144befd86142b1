// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ISound.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

// ISound on an ALSA PCM device. A worker thread owns the device and does every
// call on it, so the public calls only hand requests over. Clips are NAME.wav in
// the clip folder (the program's resources unless told otherwise); the default
// alert is always the program's own. Samples made in memory are shared with the
// worker, not copied, and played at the clips' rate.
//
// Clips alone play through a 1 s buffer; while the tone or a beep sounds, the
// worker renders a stream through a 40 ms buffer and mixes clips into it. With
// nothing to play the worker sleeps without a timer. Without a usable device
// everything is silent; the device is tried again after 1 s, then after twice
// as long each time up to 30 s. alsa-lib's own messages go to the
// "orbelon.sound" logging category (debug level) instead of stderr.
class Sound final : public ISound
{
public:
    // AtOnce opens the device as the worker starts and keeps it open, so the first
    // clip starts as quickly as the later ones; OnWarmUp leaves that to warmUp()
    // and, until then, opens the device for each sound and closes it after.
    enum class Opening { AtOnce, OnWarmUp };

    explicit Sound(std::string device = "default", QString clipFolder = QStringLiteral(":/voice"),
                   Opening opening = Opening::AtOnce);
    ~Sound() override;
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;

    void play(const std::string &name) override;
    void playSamples(std::shared_ptr<const std::vector<std::int16_t>> samples, unsigned rate) override;
    void setTone(double hz) override;
    void beep(BeepKind kind) override;
    void setDucking(bool duckUnderClips) override;
    void warmUp() override;
    void release() override;

    // Times the tone's stream ran dry since construction, for the benchmark.
    std::uint64_t underruns() const;

    static QString defaultAlertPath();

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};
