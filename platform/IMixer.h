// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The master output of a sound device: a volume given as two channel values
// on the fixed scale 0..65535 (left, right) and a mute switch. When the device
// or its control is missing the mixer is inert: writes do nothing, reads give 0.
class IMixer
{
public:
    struct Channels
    {
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        bool operator==(const Channels &) const = default;
    };

    virtual ~IMixer() = default;

    // Finds the device and its master control; false leaves the mixer inert.
    virtual bool open() = 0;
    virtual void setChannels(Channels channels) = 0;
    virtual Channels channels() = 0;
    virtual void setMuted(bool muted) = 0;
};
