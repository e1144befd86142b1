#pragma once

#include <QObject>

#include <memory>

class IMixer;

// Volume, left/right balance and mute of the system's master output.
// Volume is a percentage 0..100, Balance -100..100 (negative: the left channel
// is louder); values outside these ranges are ignored. Reading Volume or
// Balance asks the mixer and refreshes both; Mute gives the flag last set.
class TZumiVolume : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Mute READ Mute WRITE setMute)
    Q_PROPERTY(int Volume READ Volume WRITE setVolume)
    Q_PROPERTY(int Balance READ Balance WRITE setBalance)
public:
    // On the ALSA mixer of the "default" device.
    explicit TZumiVolume(QObject *owner = nullptr);
    // On the given mixer (tests, other devices); SetupMixer opens it.
    explicit TZumiVolume(std::unique_ptr<IMixer> mixer, QObject *owner = nullptr);
    ~TZumiVolume() override;

    bool Mute() const;
    void setMute(bool mute);
    int Volume();
    void setVolume(int volume);
    int Balance();
    void setBalance(int balance);

protected:
    void SetupMixer();
    void WriteLevels(int volume, int balance);
    void ReadLevels();
    void WriteMute(bool mute);
    void ReleaseMixer();

private:
    std::unique_ptr<IMixer> mixer_;
    bool mute_ = false;
    int volume_ = 0;
    int balance_ = 0;
};
