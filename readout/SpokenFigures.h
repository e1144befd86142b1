// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The figures 0..100 spoken in one language by espeak-ng, kept in memory so
// that a tick's figure starts as fast as a built-in clip, with the two lock
// events in that language's own words where eventWords() has them. They are made on a
// thread of their own, one build at a time: a new build (or clear()) ends the
// one under way after its current figure and waits for that. The finished
// figures reach the user-interface thread through its event loop, all at once.
class SpokenFigures final : public QObject
{
    Q_OBJECT

public:
    enum class State { Empty, Building, Ready, Failed };
    enum class Event { LockGained, LockLost };
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;

    static constexpr int Lowest = 0;
    static constexpr int Highest = 100;

    explicit SpokenFigures(QObject *parent = nullptr);
    ~SpokenFigures() override;

    // Starts making the figures for an espeak-ng language code; nothing when
    // they are being made or ready for it already.
    void build(const QString &language);
    // Lets the figures go.
    void clear();

    QString language() const { return language_; }
    State state() const { return state_; }
    // Why the last build failed (Failed only): no voice for the language, or no engine.
    QString error() const { return error_; }

    // Figure n (Lowest..Highest) once Ready; null otherwise.
    Samples figure(int n) const;
    // The event's words once Ready; null otherwise, and for a language without them.
    Samples event(Event event) const;
    // Their sample rate in Hz, once Ready.
    unsigned rate() const { return rate_; }
    // The memory the samples take, once Ready.
    std::size_t bytes() const;
    // How long figure n lasts when spoken, in ms; 0 when there is none.
    int durationMs(int n) const;
    // How long the event lasts when spoken, in ms; 0 when there is none.
    int durationMs(Event event) const;
    // The longest of the figures and the events, in ms; 0 until Ready.
    int longestMs() const;

    // The event in the language's own words and script ("locked", "verrouillé",
    // "захвачен"), for the languages of the table only (by the code's first
    // part: "en-gb" is "en"; a code naming another script has none); empty otherwise.
    static QString eventWords(const QString &language, Event event);

signals:
    void stateChanged(SpokenFigures::State state);

private:
    using Figures = std::array<Samples, Highest - Lowest + 1>;

    void stopBuilding();
    void setState(State state);
    struct Made
    {
        Figures figures;
        std::array<Samples, 2> events;
        unsigned rate = 0;
        QString error;
    };

    void finish(unsigned generation, std::shared_ptr<Made> made);
    int lengthMs(const Samples &samples) const;

    QString language_;
    State state_ = State::Empty;
    QString error_;
    Figures figures_;
    std::array<Samples, 2> events_;
    unsigned rate_ = 0;
    unsigned generation_ = 0;
    std::atomic<bool> cancel_{false};
    std::thread builder_;
};
