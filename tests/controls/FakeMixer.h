// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IMixer.h"

#include <memory>
#include <string>
#include <vector>

// Records every call made at the mixer seam and keeps the channel values and
// the switch as a device would, so reads give back what was written.
struct MixerRecord
{
    std::vector<std::string> calls;
    IMixer::Channels channels;
    bool muted = false;
    bool destroyed = false;
};

class FakeMixer final : public IMixer
{
public:
    explicit FakeMixer(std::shared_ptr<MixerRecord> record)
        : record_(std::move(record))
    { }
    ~FakeMixer() override { record_->destroyed = true; }

    bool open() override
    {
        record_->calls.push_back("open");
        return true;
    }
    void setChannels(Channels channels) override
    {
        record_->calls.push_back("set " + std::to_string(channels.left) + " " + std::to_string(channels.right));
        record_->channels = channels;
    }
    Channels channels() override
    {
        record_->calls.push_back("read");
        return record_->channels;
    }
    void setMuted(bool muted) override
    {
        record_->calls.push_back(muted ? "mute 1" : "mute 0");
        record_->muted = muted;
    }

private:
    std::shared_ptr<MixerRecord> record_;
};
