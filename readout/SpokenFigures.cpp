#include "readout/SpokenFigures.h"

#include "platform/SpeechSynth.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMetaObject>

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
    rate_ = 0;
    error_.clear();
    language_ = language;
    setState(State::Building);
    builder_ = std::thread([this, generation = generation_, language] {
        QElapsedTimer timer;
        timer.start();
        auto figures = std::make_shared<Figures>();
        unsigned rate = 0;
        QString error;
        for (int n = Lowest; n <= Highest && !cancel_; ++n) {
            // Digits: espeak-ng reads them as a number in the voice's language.
            SpeechSynth::Speech speech = SpeechSynth::speak(language, QString::number(n));
            if (!speech.error.isEmpty()) {
                error = speech.error;
                break;
            }
            rate = speech.rate;
            (*figures)[std::size_t(n - Lowest)] =
                std::make_shared<const std::vector<std::int16_t>>(std::move(speech.samples));
        }
        if (cancel_)
            return;
        qCDebug(lcVoice, "figures in \"%s\" made in %lld ms", qPrintable(language), timer.elapsed());
        QMetaObject::invokeMethod(
            this, [this, generation, figures, rate, error] { finish(generation, figures, rate, error); },
            Qt::QueuedConnection);
    });
}

void SpokenFigures::finish(unsigned generation, std::shared_ptr<Figures> figures, unsigned rate, const QString &error)
{
    if (generation != generation_)
        return;
    if (builder_.joinable())
        builder_.join();
    if (!error.isEmpty()) {
        error_ = error;
        qCWarning(lcVoice, "%s: the readout speaks its built-in Turkish clips", qPrintable(error));
        setState(State::Failed);
        return;
    }
    figures_ = std::move(*figures);
    rate_ = rate;
    qCDebug(lcVoice, "figures in \"%s\" ready: %zu bytes", qPrintable(language_), bytes());
    setState(State::Ready);
}

void SpokenFigures::clear()
{
    stopBuilding();
    figures_ = {};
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

std::size_t SpokenFigures::bytes() const
{
    std::size_t total = 0;
    for (const Samples &samples : figures_) {
        if (samples)
            total += samples->capacity() * sizeof(std::int16_t);
    }
    return total;
}

int SpokenFigures::durationMs(int n) const
{
    const Samples samples = figure(n);
    if (!samples || rate_ == 0)
        return 0;
    return int(samples->size() * 1000 / rate_);
}
