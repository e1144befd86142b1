// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/VoiceReadout.h"

#include "platform/ErrorReport.h"
#include "platform/ISound.h"
#include "readout/NumberWords.h"
#include "readout/SpokenFigures.h"
#include "readout/SpokenLanguages.h"

#include <QTimer>

#include <algorithm>

namespace {

std::string trimControls(const std::string &s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

} // namespace

VoiceReadout::VoiceReadout(Reader read, ISound &sound, Scheduler schedule, QObject *parent)
    : QObject(parent)
    , read_(std::move(read))
    , sound_(sound)
    , schedule_(std::move(schedule))
    , tickTimer_(new QTimer(this))
    , language_(SpokenLanguages::BuiltIn)
    , spokenFigures_(new SpokenFigures(this))
{
    tickTimer_->setInterval(TickMs);
    tickTimer_->setTimerType(Qt::PreciseTimer);
    // An error in a tick is reported and ends that tick only.
    connect(tickTimer_, &QTimer::timeout, this, [this] { ErrorReport::guard([this] { tick(); }); });
    if (!schedule_) {
        sequence_ = new QTimer(this);
        sequence_->setSingleShot(true);
        sequence_->setTimerType(Qt::PreciseTimer);
    }
}

VoiceReadout::~VoiceReadout() = default;

VoiceReadout::Figure VoiceReadout::figureAt(int index)
{
    switch (index) {
    case 0:
        return Figure::Strength;
    case 1:
        return Figure::Quality;
    default:
        return Figure::None;
    }
}

void VoiceReadout::setLanguage(const QString &language)
{
    if (language != language_) {
        locked_.reset();
        beatLeft_ = 0;
    }
    language_ = language;
    if (language == SpokenLanguages::BuiltIn)
        spokenFigures_->clear();
    else
        spokenFigures_->build(language);
}

void VoiceReadout::setSpeaking(bool speaking)
{
    if (speaking && !speaking_)
        locked_.reset();
    speaking_ = speaking;
}

void VoiceReadout::start()
{
    if (shutDown_)
        return;
    locked_ = false;
    beatLeft_ = 0;
    // The sound device is opened for the readout only: the first word comes
    // with the first reading, a second from now.
    sound_.warmUp();
    tickTimer_->start();
}

void VoiceReadout::stop()
{
    tickTimer_->stop();
    // No tick comes to end the beat; the figure itself plays to its end.
    beatLeft_ = 0;
    sound_.release();
}

void VoiceReadout::shutDown()
{
    shutDown_ = true;
    tickTimer_->stop();
    schedule(-1, {});
    tickRunning_ = false;
    beatLeft_ = 0;
}

int VoiceReadout::beatTicks() const
{
    if (speaksTurkish() || spokenFigures_->state() != SpokenFigures::State::Ready)
        return 1;
    // Rounded up: the beat never ends before the longest figure and its gap.
    return std::max(1, (spokenFigures_->longestMs() + SpokenGapMs + TickMs - 1) / TickMs);
}

void VoiceReadout::holdBeat()
{
    beatLeft_ = beatTicks();
}

void VoiceReadout::schedule(int delayMs, std::function<void()> step)
{
    if (schedule_) {
        schedule_(delayMs, std::move(step));
        return;
    }
    sequence_->stop();
    sequence_->disconnect();
    if (delayMs < 0)
        return;
    connect(sequence_, &QTimer::timeout, this, std::move(step));
    sequence_->start(delayMs);
}

void VoiceReadout::tick()
{
    // A tick that falls due while the last one is still speaking is dropped.
    if (tickRunning_ || shutDown_)
        return;
    if (beatLeft_ > 0 && --beatLeft_ > 0)
        return;
    std::uint8_t strength = 0;
    std::uint8_t quality = 0;
    if (read_)
        read_(strength, quality);
    emit signalRead(strength, quality);
    if (!speaking_)
        return;

    int value = 0;
    switch (figure_) {
    case Figure::Strength:
        value = strength;
        break;
    case Figure::Quality:
        value = quality;
        break;
    case Figure::None:
        // No figure: the empty name, which sounds the default alert, as it always has.
        locked_.reset();
        sound_.play({});
        return;
    }
    if (speaksTurkish())
        speakTurkish(value);
    else if (!sayLockChange())
        speakFigure(value);
}

bool VoiceReadout::speaksTurkish() const
{
    return language_ == SpokenLanguages::BuiltIn || spokenFigures_->state() == SpokenFigures::State::Failed;
}

void VoiceReadout::speakFigure(int value)
{
    // Silent until the figures are ready: a figure made now would come late.
    const SpokenFigures::Samples samples = spokenFigures_->figure(value);
    if (!samples)
        return;
    sound_.playSamples(samples, spokenFigures_->rate());
    holdBeat();
}

bool VoiceReadout::sayLockChange()
{
    // Looked at in the languages with words only; the built-in clips have none.
    if (!readLock_ || SpokenFigures::eventWords(language_, SpokenFigures::Event::LockGained).isEmpty())
        return false;
    const std::optional<bool> locked = readLock_();
    if (!locked)
        return false;
    const bool changed = locked_ && *locked_ != *locked;
    locked_ = locked;
    if (!changed)
        return false;
    const SpokenFigures::Event event = *locked ? SpokenFigures::Event::LockGained : SpokenFigures::Event::LockLost;
    // Not ready: the tick is silent, and the change is not said later, when it would be old.
    const SpokenFigures::Samples samples = spokenFigures_->event(event);
    if (!samples)
        return false;
    sound_.playSamples(samples, spokenFigures_->rate());
    holdBeat();
    return true;
}

void VoiceReadout::speakTurkish(int value)
{
    const std::string text = trimControls(turkishNumberWords(std::to_string(value)));
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        sound_.play(text);
        return;
    }
    // Two or more words: the first now, the rest as one name later. Scheduled, so
    // the window keeps answering meanwhile.
    restName_ = trimControls(text.substr(blank));
    sound_.play(trimControls(text.substr(0, blank + 1)));
    schedule(FirstWordGapMs, [this] { speakRest(); });
    // Set only once the rest is scheduled, so an error above cannot leave ticks dropped for good.
    tickRunning_ = true;
}

void VoiceReadout::speakRest()
{
    sound_.play(restName_);
    schedule(TickTailMs, [this] { endTick(); });
}

void VoiceReadout::endTick()
{
    schedule(-1, {});
    tickRunning_ = false;
}
