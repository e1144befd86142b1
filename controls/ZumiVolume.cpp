#include "controls/ZumiVolume.h"

#include "platform/Mixer.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::int64_t FullScale = 65535;
}

TZumiVolume::TZumiVolume(QObject *owner)
    : TZumiVolume(std::make_unique<Mixer>(), owner)
{
}

TZumiVolume::TZumiVolume(std::unique_ptr<IMixer> mixer, QObject *owner)
    : QObject(owner)
    , mixer_(std::move(mixer))
{
    SetupMixer();
    setMute(false);
    ReadLevels();
}

TZumiVolume::~TZumiVolume()
{
    ReleaseMixer();
}

bool TZumiVolume::Mute() const
{
    return mute_;
}

void TZumiVolume::setMute(bool mute)
{
    mute_ = mute;
    WriteMute(mute_);
}

int TZumiVolume::Volume()
{
    ReadLevels();
    return volume_;
}

void TZumiVolume::setVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return;
    volume_ = volume;
    WriteLevels(volume_, balance_);
}

int TZumiVolume::Balance()
{
    ReadLevels();
    return balance_;
}

void TZumiVolume::setBalance(int balance)
{
    if (balance < -100 || balance > 100)
        return;
    balance_ = balance;
    WriteLevels(volume_, balance_);
}

void TZumiVolume::SetupMixer()
{
    mixer_->open();
}

void TZumiVolume::WriteLevels(int volume, int balance)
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

void TZumiVolume::ReadLevels()
{
    const IMixer::Channels c = mixer_->channels();
    const std::int64_t left = c.left;
    const std::int64_t right = c.right;
    const std::int64_t m = std::max(left, right);
    volume_ = static_cast<int>(m * 100 / FullScale);
    // Truncating division: negative when the left channel is the louder.
    balance_ = volume_ == 0 ? 0 : static_cast<int>((right - left) * 100 / m);
}

void TZumiVolume::WriteMute(bool mute)
{
    mixer_->setMuted(mute);
}

void TZumiVolume::ReleaseMixer()
{
    // Closing the control device leaves the output's levels as they are.
    mixer_.reset();
}
