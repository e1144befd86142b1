// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class IMixer;

// volume, left/right balance and mute of the system's master output.
// volume is a percentage 0..100, balance -100..100 (negative: the left channel
// is louder); values outside these ranges are ignored. Reading volume or
// balance asks the mixer and refreshes both; muted gives the flag last set.
class MasterVolume : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool muted READ muted WRITE setMuted)
    Q_PROPERTY(int volume READ volume WRITE setVolume)
    Q_PROPERTY(int balance READ balance WRITE setBalance)
public:
    // On the ALSA mixer of the "default" device.
    explicit MasterVolume(QObject *owner = nullptr);
    // On the given mixer (tests, other devices); setUpMixer opens it.
    explicit MasterVolume(std::unique_ptr<IMixer> mixer, QObject *owner = nullptr);
    ~MasterVolume() override;

    bool muted() const;
    void setMuted(bool mute);
    int volume();
    void setVolume(int volume);
    int balance();
    void setBalance(int balance);

protected:
    void setUpMixer();
    void writeLevels(int volume, int balance);
    void readLevels();
    void writeMute(bool mute);
    void releaseMixer();

private:
    std::unique_ptr<IMixer> mixer_;
    bool muted_ = false;
    int volume_ = 0;
    int balance_ = 0;
};
