// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IMixer.h"

#include <memory>
#include <string>

struct _snd_mixer;
struct _snd_mixer_elem;

// IMixer on the ALSA simple mixer of one control device ("default" unless told):
// the first of the elements "Master", "Speaker" and "PCM" that has a playback
// volume or switch. The volume range is set to 0..65535 so channel values
// need no scaling; mute is the playback switch turned off.
class Mixer final : public IMixer
{
public:
    explicit Mixer(std::string device = "default");
    ~Mixer() override;
    Mixer(const Mixer &) = delete;
    Mixer &operator=(const Mixer &) = delete;

    bool open() override;
    void setChannels(Channels channels) override;
    Channels channels() override;
    void setMuted(bool muted) override;

    // The name of the element in use; empty while inert.
    std::string elementName() const;

private:
    struct Close
    {
        void operator()(_snd_mixer *handle) const;
    };

    std::string device_;
    std::unique_ptr<_snd_mixer, Close> handle_;
    _snd_mixer_elem *elem_ = nullptr; // owned by handle_
    bool hasVolume_ = false;
    bool hasSwitch_ = false;
};
