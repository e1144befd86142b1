// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The two signals of the tone readout besides its pitch.
enum class BeepKind {
    LockGained, // two short high blips
    LockLost,   // one low beep
};

// Plays the program's voice clips and the pointing tone. play() returns at once:
// the clip sounds in the background, and a new call stops the clip still playing.
// The tone calls return at once too; an implementation without a tone ignores them.
class ISound
{
public:
    virtual ~ISound() = default;

    // name: the clip's name as 8-bit text, e.g. "YETMIS". A name without a clip,
    // the empty name included, plays the program's default alert.
    virtual void play(const std::string &name) = 0;
    // Speech made in memory, 16-bit mono samples at rate Hz, played as a clip is:
    // it cuts the clip still playing, the tone ducks under it, and a later clip
    // cuts it. No samples: nothing plays. An implementation without it plays nothing.
    virtual void playSamples(std::shared_ptr<const std::vector<std::int16_t>> samples, unsigned rate)
    {
        static_cast<void>(samples);
        static_cast<void>(rate);
    }

    // A continuous tone gliding to hz; 0 (or less) ends it at once.
    virtual void setTone(double hz) { static_cast<void>(hz); }
    // Sounds over the tone (and over a clip), whether the tone is on or not.
    virtual void beep(BeepKind kind) { static_cast<void>(kind); }
    // Whether the tone drops to a low level while a clip plays.
    virtual void setDucking(bool duckUnderClips) { static_cast<void>(duckUnderClips); }
    // Gets the device ready for the first sound, where that takes time, and keeps
    // it open between sounds.
    virtual void warmUp() { }
    // Lets the device go once nothing is left to play: an open device keeps a
    // sound server's stream (and its timing traffic) alive. The next sound opens
    // it again, and lets it go when it has been heard, until warmUp().
    virtual void release() { }
};
