#pragma once

#include <string>

// Plays the program's voice clips. play() returns at once: the clip sounds in the
// background, and a new call stops the clip still playing.
class ISound
{
public:
    virtual ~ISound() = default;

    // name: the clip's name as 8-bit text, e.g. "YETMIS". A name without a clip,
    // the empty name included, plays the program's default alert.
    virtual void play(const std::string &name) = 0;
};
