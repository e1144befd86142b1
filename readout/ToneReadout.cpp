// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/ToneReadout.h"

#include "platform/ISound.h"
#include "readout/ToneScale.h"

ToneReadout::ToneReadout(std::function<Reading()> read, ISound &sound, QObject *parent)
    : QObject(parent)
    , read_(std::move(read))
    , sound_(sound)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ToneReadout::onTick);
}

ToneReadout::~ToneReadout()
{
    stop();
}

void ToneReadout::setPitch(Pitch pitch)
{
    pitch_ = pitch;
}

void ToneReadout::start()
{
    if (timer_.isActive())
        return;
    locked_ = false;
    timer_.start();
    onTick();
}

void ToneReadout::stop()
{
    if (!timer_.isActive())
        return;
    timer_.stop();
    sound_.setTone(0);
}

void ToneReadout::onTick()
{
    const Reading reading = read_();
    if (!reading.tuned) {
        locked_ = false;
        sound_.setTone(0);
        return;
    }
    const double percent = pitch_ == Pitch::CarrierToNoise && reading.cnrDb ? ToneScale::percentForCnr(*reading.cnrDb)
                                                                            : double(reading.strength);
    sound_.setTone(ToneScale::hertzForPercent(percent));
    if (reading.locked() != locked_) {
        locked_ = reading.locked();
        sound_.beep(locked_ ? BeepKind::LockGained : BeepKind::LockLost);
    }
}
