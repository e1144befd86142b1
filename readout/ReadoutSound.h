// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "readout/ToneReadout.h"

#include <QObject>
#include <QString>

class ISound;
class ReceptionMonitor;
class VoiceReadout;

// Which readout sounds: the main window's voice, the pointing tone, both (the
// tone ducked under the voice) or none, and the voice's language. Stored as
// readout/sound, readout/pitch and readout/voice; the tone keeps playing while
// the Pointing window is closed. The voice's spoken lock events read the lock
// from the monitor.
class ReadoutSound final : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Voice, Tone, Both, Off };

    // voice: the spoken readout, silenced where the choice has no voice.
    ReadoutSound(ReceptionMonitor &monitor, ISound &sound, VoiceReadout &voice, QObject *parent = nullptr);
    ~ReadoutSound() override;

    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    void setPitch(ToneReadout::Pitch pitch);
    ToneReadout::Pitch pitch() const { return tone_.pitch(); }
    bool isToneRunning() const { return tone_.isRunning(); }
    // SpokenLanguages::BuiltIn or an espeak-ng language code; its figures are made from now on.
    void setVoiceLanguage(const QString &language);
    QString voiceLanguage() const;

    // Applies the stored choice (voice, strength and Turkish when none).
    void loadSettings();

    // "Stop": the tone ends at once, not at its next reading.
    void onTuneChanged(bool tuned);
    // The tone ends for good: the tuner is about to be released.
    void shutDown();

    static QString modeName(Mode mode);            // "voice", "tone", "both", "off"
    static Mode modeFromName(const QString &name); // voice for anything else

signals:
    void modeChanged(ReadoutSound::Mode mode);
    void pitchChanged(ToneReadout::Pitch pitch);
    void voiceLanguageChanged(const QString &language);

private:
    void apply();

    ISound &sound_;
    VoiceReadout &voice_;
    ToneReadout tone_;
    Mode mode_ = Mode::Voice;
    bool shutDown_ = false;
};
