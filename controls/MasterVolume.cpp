// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/MasterVolume.h"

#include "platform/Mixer.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::int64_t FullScale = 65535;
}

MasterVolume::MasterVolume(QObject *owner)
    : MasterVolume(std::make_unique<Mixer>(), owner)
{ }

MasterVolume::MasterVolume(std::unique_ptr<IMixer> mixer, QObject *owner)
    : QObject(owner)
    , mixer_(std::move(mixer))
{
    setUpMixer();
    setMuted(false);
    readLevels();
}

MasterVolume::~MasterVolume()
{
    releaseMixer();
}

bool MasterVolume::muted() const
{
    return muted_;
}

void MasterVolume::setMuted(bool mute)
{
    muted_ = mute;
    writeMute(muted_);
}

int MasterVolume::volume()
{
    readLevels();
    return volume_;
}

void MasterVolume::setVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return;
    volume_ = volume;
    writeLevels(volume_, balance_);
}

int MasterVolume::balance()
{
    readLevels();
    return balance_;
}

void MasterVolume::setBalance(int balance)
{
    if (balance < -100 || balance > 100)
        return;
    balance_ = balance;
    writeLevels(volume_, balance_);
}

void MasterVolume::setUpMixer()
{
    mixer_->open();
}

void MasterVolume::writeLevels(int volume, int balance)
{
    const std::int64_t x = volume * FullScale / 100;
    std::int64_t left = x;
    std::int64_t right = x;
    if (balance >= 0)
        left = (100 - balance) * x / 100;
    else
        right = (100 + balance) * x / 100;
    mixer_->setChannels({static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right)});
}

void MasterVolume::readLevels()
{
    const IMixer::Channels c = mixer_->channels();
    const std::int64_t left = c.left;
    const std::int64_t right = c.right;
    const std::int64_t m = std::max(left, right);
    volume_ = static_cast<int>(m * 100 / FullScale);
    // Truncating division: negative when the left channel is the louder.
    balance_ = volume_ == 0 ? 0 : static_cast<int>((right - left) * 100 / m);
}

void MasterVolume::writeMute(bool mute)
{
    mixer_->setMuted(mute);
}

void MasterVolume::releaseMixer()
{
    // Closing the control device leaves the output's levels as they are.
    mixer_.reset();
}
