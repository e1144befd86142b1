#pragma once

#include "platform/ISound.h"

#include <QString>

#include <memory>
#include <string>

// ISound on an ALSA PCM device. A worker thread owns the device and does every
// call on it, so play() only hands the name over. Clips are NAME.wav in the clip
// folder (the program's resources unless told otherwise); the default alert is
// always the program's own. Without a usable device the clips are silent; the
// device is tried again for each clip.
class Sound final : public ISound
{
public:
    explicit Sound(std::string device = "default", QString clipFolder = QStringLiteral(":/voice"));
    ~Sound() override;
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;

    void play(const std::string &name) override;

    static QString defaultAlertPath();

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};
