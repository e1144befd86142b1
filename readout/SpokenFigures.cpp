// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/SpokenFigures.h"

#include "platform/SpeechSynth.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcVoice, "orbelon.voice", QtInfoMsg)

SpokenFigures::SpokenFigures(QObject *parent)
    : QObject(parent)
{ }

SpokenFigures::~SpokenFigures()
{
    stopBuilding();
}

void SpokenFigures::stopBuilding()
{
    // A build's result still queued for this object is told apart by its generation.
    ++generation_;
    cancel_ = true;
    if (builder_.joinable())
        builder_.join();
    cancel_ = false;
}

void SpokenFigures::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state_);
}

void SpokenFigures::build(const QString &language)
{
    if (language == language_ && (state_ == State::Building || state_ == State::Ready))
        return;
    stopBuilding();
    figures_ = {};
    events_ = {};
    rate_ = 0;
    error_.clear();
    language_ = language;
    setState(State::Building);
    builder_ = std::thread([this, generation = generation_, language] {
        QElapsedTimer timer;
        timer.start();
        auto made = std::make_shared<Made>();
        for (int n = Lowest; n <= Highest && !cancel_; ++n) {
            // Digits: espeak-ng reads them as a number in the voice's language.
            SpeechSynth::Speech speech = SpeechSynth::speak(language, QString::number(n));
            if (!speech.error.isEmpty()) {
                made->error = speech.error;
                break;
            }
            made->rate = speech.rate;
            made->figures[std::size_t(n - Lowest)] =
                std::make_shared<const std::vector<std::int16_t>>(std::move(speech.samples));
        }
        for (Event event : {Event::LockGained, Event::LockLost}) {
            const QString words = eventWords(language, event);
            if (cancel_ || !made->error.isEmpty() || words.isEmpty())
                break;
            // Without its words an event is only beeped, as in a language outside the table.
            SpeechSynth::Speech speech = SpeechSynth::speak(language, words);
            if (!speech.error.isEmpty()) {
                qCWarning(lcVoice, "%s: the lock events are not spoken", qPrintable(speech.error));
                made->events = {};
                break;
            }
            made->events[std::size_t(event)] =
                std::make_shared<const std::vector<std::int16_t>>(std::move(speech.samples));
        }
        if (cancel_)
            return;
        qCDebug(lcVoice, "figures in \"%s\" made in %lld ms", qPrintable(language), timer.elapsed());
        QMetaObject::invokeMethod(
            this, [this, generation, made] { finish(generation, made); }, Qt::QueuedConnection);
    });
}

void SpokenFigures::finish(unsigned generation, std::shared_ptr<Made> made)
{
    if (generation != generation_)
        return;
    if (builder_.joinable())
        builder_.join();
    if (!made->error.isEmpty()) {
        error_ = made->error;
        qCWarning(lcVoice, "%s: the readout speaks its built-in Turkish clips", qPrintable(error_));
        setState(State::Failed);
        return;
    }
    figures_ = std::move(made->figures);
    events_ = std::move(made->events);
    rate_ = made->rate;
    if (eventWords(language_, Event::LockGained).isEmpty())
        qCDebug(lcVoice, "no words for the lock events in \"%s\": only the tone's beeps tell them",
                qPrintable(language_));
    qCDebug(lcVoice, "figures in \"%s\" ready: %zu bytes", qPrintable(language_), bytes());
    setState(State::Ready);
}

void SpokenFigures::clear()
{
    stopBuilding();
    figures_ = {};
    events_ = {};
    rate_ = 0;
    error_.clear();
    language_.clear();
    setState(State::Empty);
}

SpokenFigures::Samples SpokenFigures::figure(int n) const
{
    if (state_ != State::Ready || n < Lowest || n > Highest)
        return {};
    return figures_[std::size_t(n - Lowest)];
}

SpokenFigures::Samples SpokenFigures::event(Event event) const
{
    if (state_ != State::Ready)
        return {};
    return events_[std::size_t(event)];
}

std::size_t SpokenFigures::bytes() const
{
    std::size_t total = 0;
    for (const Samples &samples : figures_) {
        if (samples)
            total += samples->capacity() * sizeof(std::int16_t);
    }
    for (const Samples &samples : events_) {
        if (samples)
            total += samples->capacity() * sizeof(std::int16_t);
    }
    return total;
}

int SpokenFigures::lengthMs(const Samples &samples) const
{
    if (!samples || rate_ == 0)
        return 0;
    return int(samples->size() * 1000 / rate_);
}

int SpokenFigures::durationMs(int n) const
{
    return lengthMs(figure(n));
}

int SpokenFigures::durationMs(Event event) const
{
    return lengthMs(this->event(event));
}

int SpokenFigures::longestMs() const
{
    if (state_ != State::Ready)
        return 0;
    int longest = 0;
    for (const Samples &samples : figures_)
        longest = std::max(longest, lengthMs(samples));
    for (const Samples &samples : events_)
        longest = std::max(longest, lengthMs(samples));
    return longest;
}

QString SpokenFigures::eventWords(const QString &language, Event event)
{
    // Short, as a person on the roof would say them; espeak-ng reads them, it cannot translate.
    struct Words
    {
        const char *language;
        const char *gained;
        const char *lost;
    };
    static constexpr Words table[] = {
        {"en", "locked", "lost"},          {"de", "eingerastet", "verloren"}, {"fr", "verrouillé", "perdu"},
        {"es", "enganchado", "perdido"},   {"it", "agganciato", "perso"},     {"pt", "travado", "perdido"},
        {"nl", "vergrendeld", "verloren"}, {"pl", "złapany", "utracony"},     {"ru", "захвачен", "потерян"},
        {"ar", "مقفل", "مفقود"},           {"el", "κλείδωσε", "χάθηκε"},      {"fa", "قفل شد", "قطع شد"},
    };
    const QStringList parts = language.toLower().split(u'-');
    // A script part (four letters, "fa-latn") names a script the words are not written in.
    if (parts.size() > 1 && parts[1].size() == 4)
        return {};
    for (const Words &words : table) {
        if (parts.front() == QLatin1String(words.language))
            return QString::fromUtf8(event == Event::LockGained ? words.gained : words.lost);
    }
    return {};
}
