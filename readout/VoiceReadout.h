// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ISound;
class QTimer;
class SpokenFigures;

// The spoken readout while tuned: once a second it reads the card, reports the
// figures and speaks the chosen one as Turkish number words. A figure of two or
// more words is a sequence: the first word now, the rest 1500 ms later, and the
// tick ends 750 ms after that; a tick that falls due meanwhile is dropped.
// In another language the figure (0..100) is spoken by espeak-ng from figures
// made beforehand (SpokenFigures): silent until they are ready, the Turkish
// clips when there is no voice for the language. There a figure comes at a
// steady beat, whatever its length: a whole number of ticks long enough for
// the language's longest figure or word and SpokenGapMs after it; the ticks
// within a beat are dropped. The ticks are counted, not timed, so the figure's
// end never races the next tick.
// There, in a language with words for them (SpokenFigures::eventWords), a spoken
// tick also looks at the lock: when it changed since the last spoken tick, the
// tick says "locked" or "lost" instead of its figure. Nothing is cut and no tick
// is added, so the word comes at the next spoken tick after the change, and a
// lock that came and went meanwhile says nothing. A start on a locked signal
// counts as lock gained, as for the tone's beeps; a change of language, or the
// voice switched on, only takes the lock as it is.
class VoiceReadout final : public QObject
{
    Q_OBJECT

public:
    // One look at the card: strength and quality.
    using Reader = std::function<void(std::uint8_t &strength, std::uint8_t &quality)>;
    // Runs step after delayMs on the user-interface thread, replacing any step
    // still pending; a delay below 0 cancels it. Left empty, a single-shot timer does it.
    using Scheduler = std::function<void(int delayMs, std::function<void()> step)>;
    // Whether the signal is locked now; empty when the card does not say.
    using LockReader = std::function<std::optional<bool>()>;

    enum class Figure { Strength, Quality, None };

    static constexpr int TickMs = 1000;
    static constexpr int FirstWordGapMs = 1500;
    static constexpr int TickTailMs = 750;
    static constexpr int SpokenGapMs = 200;

    VoiceReadout(Reader read, ISound &sound, Scheduler schedule = {}, QObject *parent = nullptr);
    ~VoiceReadout() override;

    // Which figure is spoken: the spoken-value choice's index (0 strength, 1 quality, else none).
    void setFigure(Figure figure) { figure_ = figure; }
    static Figure figureAt(int index);
    Figure figure() const { return figure_; }

    // Whether the tick speaks its figure (the readout sound's choice); the figures are read either way.
    void setSpeaking(bool speaking);
    bool isSpeaking() const { return speaking_; }

    // SpokenLanguages::BuiltIn ("tr", the clips) or an espeak-ng language code,
    // whose figures are made from now on.
    void setLanguage(const QString &language);
    QString language() const { return language_; }
    // The figures of a language other than Turkish.
    const SpokenFigures &spokenFigures() const { return *spokenFigures_; }
    // Where the spoken lock events learn the lock; none set, no events.
    void setLockReader(LockReader read) { readLock_ = std::move(read); }

    // Tuned: the device readied for the first word and the ticks started.
    void start();
    // "Stop": no more ticks; the device is let go once the last word is heard.
    void stop();
    // For good, before the tuner goes: no tick, no pending word.
    void shutDown();

    // One tick: read, report, speak.
    void tick();
    // True while a spoken sequence of the last tick is still running (in
    // another language: until the tick that ends the figure's beat).
    bool tickRunning() const { return tickRunning_ || beatLeft_ > 0; }
    // The ticks from one figure to the next in the language chosen, once its
    // figures are ready; 1 for the Turkish clips, whose sequence holds the ticks itself.
    int beatTicks() const;

    // The once-a-second timer (running between start() and stop()).
    QTimer *tickTimer() const { return tickTimer_; }

signals:
    // The figures just read, for the gauges.
    void signalRead(int strength, int quality);

private:
    void schedule(int delayMs, std::function<void()> step);
    bool speaksTurkish() const;
    void speakTurkish(int value);
    void speakFigure(int value);
    bool sayLockChange();
    void speakRest();
    void holdBeat();
    void endTick();

    Reader read_;
    ISound &sound_;
    Scheduler schedule_;
    LockReader readLock_;
    QTimer *tickTimer_;
    QTimer *sequence_ = nullptr; // the pending step, when no scheduler was given
    std::string restName_;
    QString language_;
    SpokenFigures *spokenFigures_;
    Figure figure_ = Figure::Strength;
    bool speaking_ = true;
    std::optional<bool> locked_ = false; // as the last spoken tick saw it; empty: not looked at yet
    bool tickRunning_ = false;
    int beatLeft_ = 0; // ticks until the next figure in another language, this one included
    bool shutDown_ = false;
};
