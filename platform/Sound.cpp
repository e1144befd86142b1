// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Sound.h"

#include "platform/ToneSynth.h"
#include "platform/WavClip.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

// Debug messages (alsa-lib's own among them) are off unless the logging rules ask for them.
Q_LOGGING_CATEGORY(lcSound, "orbelon.sound", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Clips alone: a new clip drops what is buffered, so the buffer's size costs
// no delay. A buffer that takes a whole word (they last well under a second)
// is filled by one write, and the worker and the sound library's thread sleep
// until it has been heard instead of waking every period.
constexpr unsigned ClipLatencyUs = 1000000;
constexpr unsigned ClipPeriods = 4;
// The tone: a new pitch is heard after at most this much buffered sound, and the
// device is woken about once a period. Longer periods cost less CPU but delay
// the pitch; the fourth period is headroom for a sound server held up by a busy
// machine (with three, a 10-minute run beside the test suites ran dry a few times).
constexpr unsigned StreamLatencyUs = 40000;
constexpr unsigned StreamPeriods = 4;
constexpr unsigned DefaultChannels = 1;
constexpr unsigned DefaultRate = 44100;
static_assert(DefaultRate == ToneSynth::Rate);
// Below PulseAudio's own (5), above ordinary threads.
constexpr int WorkerPriority = 3;
constexpr std::chrono::milliseconds FirstRetry = 1s;
constexpr std::chrono::milliseconds LastRetry = 30s;

struct ClosePcm
{
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, ClosePcm>;

// alsa-lib prints its errors to stderr unless given a handler; the handler is
// process-wide, so it is set once, by the first Sound.
void routeAlsaMessage(const char *file, int line, const char *function, int err, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (err != 0)
        qCDebug(lcSound, "alsa-lib %s:%d (%s): %s: %s", file, line, function, text, snd_strerror(err));
    else
        qCDebug(lcSound, "alsa-lib %s:%d (%s): %s", file, line, function, text);
}

void routeAlsaMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (const int rc = snd_lib_error_set_handler(routeAlsaMessage); rc < 0)
            qCWarning(lcSound, "snd_lib_error_set_handler: %s", snd_strerror(rc));
    });
}

// Wakes the worker from its poll: a new request or shutdown.
class EventFd
{
public:
    EventFd()
        : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (fd_ < 0)
            qCWarning(lcSound, "eventfd: %s; sound is off", std::strerror(errno));
    }
    ~EventFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EventFd(const EventFd &) = delete;
    EventFd &operator=(const EventFd &) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    void signal() const
    {
        const std::uint64_t one = 1;
        if (::write(fd_, &one, sizeof one) < 0 && errno != EAGAIN)
            qCWarning(lcSound, "eventfd write: %s", std::strerror(errno));
    }

    void clear() const
    {
        std::uint64_t count = 0;
        if (::read(fd_, &count, sizeof count) < 0 && errno != EAGAIN)
            qCWarning(lcSound, "eventfd read: %s", std::strerror(errno));
    }

private:
    int fd_;
};

bool isClipName(const std::string &name)
{
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// What the public calls asked for since the worker last looked; newest wins.
struct Requests
{
    std::optional<std::string> clip;
    // Samples made in memory, asked for instead of a clip (the newer of the two wins).
    std::shared_ptr<const std::vector<std::int16_t>> samples;
    unsigned samplesRate = 0;
    std::optional<double> tone;
    std::optional<BeepKind> beep;
    std::optional<bool> ducking;
    std::optional<bool> keepOpen; // warmUp() or release()
};

// A clip played as it is, without the tone.
struct PlainClip
{
    QByteArray file;
    WavClip wav;
    std::size_t written = 0; // frames
};

} // namespace

class Sound::Worker
{
public:
    Worker(std::string device, QString clipFolder, bool openAhead)
        : device_(std::move(device))
        , clipFolder_(std::move(clipFolder))
        , keepOpen_(openAhead)
    {
        routeAlsaMessages();
        if (wake_.valid())
            thread_ = std::thread([this] { run(); });
    }

    ~Worker()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.signal();
        thread_.join();
    }

    template<typename Change>
    void request(Change change)
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            change(pending_);
        }
        wake_.signal();
    }

    std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

private:
    enum class Layout { Clip, Stream };
    enum class Wake { Request, Writable, Other, Failed };

    void run()
    {
        if (const int rc = pthread_getaffinity_np(pthread_self(), sizeof freeCpus_, &freeCpus_); rc != 0)
            CPU_ZERO(&freeCpus_);
        // Opened ahead so that the first clip starts as quickly as the later ones.
        if (keepOpen_)
            open(Layout::Clip, DefaultChannels, DefaultRate);
        for (;;) {
            Requests requests;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    break;
                requests = std::exchange(pending_, {});
            }
            try {
                apply(requests);
                if (!step())
                    break;
            } catch (const std::exception &e) {
                qCWarning(lcSound, "sound worker: %s", e.what());
                clip_.reset();
                synth_.dropSounds();
            }
        }
        if (pcm_) {
            if (const int rc = snd_pcm_drop(pcm_.get()); rc < 0)
                qCWarning(lcSound, "snd_pcm_drop: %s", snd_strerror(rc));
        }
        pcm_.reset();
    }

    // The tone's 40 ms buffer must be refilled on time on a busy machine too, as
    // a sound server's own threads are: while the tone's stream is open the
    // worker runs real-time where the user may (as with RLIMIT_RTPRIO), and stays
    // on one CPU. The sound library's own thread, started as the device opens,
    // inherits both; the two hand every period to each other, and on one CPU the
    // hand-over is a plain switch instead of an interrupt to another CPU, which
    // costs several times more, above all in a virtual machine.
    // Clips need neither: a whole word goes into their 1 s buffer at once, and
    // the library's thread then only talks with the sound server, which real-time
    // wake-ups and a fixed CPU make dearer (in a virtual machine about three times
    // the CPU for the same words). So the worker drops both before opening the
    // device for clips.
    void suitThreadTo(Layout layout)
    {
        const bool stream = layout == Layout::Stream;
        if (stream == realTime_)
            return;
        realTime_ = stream;
        sched_param param{};
        int policy = SCHED_OTHER;
        if (stream) {
            policy = SCHED_FIFO;
            param.sched_priority = std::min(WorkerPriority, sched_get_priority_max(SCHED_FIFO));
        }
        if (const int rc = pthread_setschedparam(pthread_self(), policy, &param); rc != 0)
            qCDebug(lcSound, "the sound worker's priority stays as it is: %s", std::strerror(rc));

        cpu_set_t set = freeCpus_;
        if (stream) {
            const int cpu = sched_getcpu();
            if (cpu < 0)
                return;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
        } else if (CPU_COUNT(&set) == 0) {
            return;
        }
        if (const int rc = pthread_setaffinity_np(pthread_self(), sizeof set, &set); rc != 0)
            qCDebug(lcSound, "the sound worker's CPUs stay as they are: %s", std::strerror(rc));
    }

    void apply(const Requests &requests)
    {
        if (requests.keepOpen) {
            keepOpen_ = *requests.keepOpen;
            if (keepOpen_ && !pcm_ && !synth_.active() && !clip_ && !playingOut_)
                open(Layout::Clip, DefaultChannels, DefaultRate);
        }
        if (requests.ducking)
            synth_.setDucking(*requests.ducking);
        if (requests.tone)
            synth_.setTone(*requests.tone);
        if (requests.beep)
            synth_.beep(*requests.beep);
        if (requests.clip)
            startClip(*requests.clip);
        else if (requests.samples)
            startSamples(*requests.samples, requests.samplesRate);
    }

    // One piece of work, or one wait when there is none. False when the worker must end.
    bool step()
    {
        if (synth_.active())
            return stepStream();
        if (clip_)
            return stepClip();
        if (playingOut_)
            return stepPlayout();
        // Nothing to play: sleep until a request comes.
        if (pcm_ && !keepOpen_) {
            qCDebug(lcSound, "closing sound device \"%s\": nothing to play", device_.c_str());
            pcm_.reset();
        }
        return wait(false, -1) != Wake::Failed;
    }

    void startClip(const std::string &name)
    {
        WavClip wav;
        QByteArray file = loadClip(name, wav);
        if (file.isEmpty())
            return;
        if (synth_.active()) {
            clip_.reset();
            synth_.setClip(streamSamples(file, wav));
            return;
        }
        startPlainClip(std::move(file), wav);
    }

    // Brought to the clips' rate first, so that the device stays as it is for
    // both kinds of sound.
    void startSamples(const std::vector<std::int16_t> &samples, unsigned rate)
    {
        std::vector<std::int16_t> mono = ToneSynth::toMono(samples.data(), samples.size(), 1, rate);
        if (mono.empty())
            return;
        if (synth_.active()) {
            clip_.reset();
            synth_.setClip(std::move(mono));
            return;
        }
        WavClip wav;
        wav.channels = 1;
        wav.rate = DefaultRate;
        wav.frames = mono.size();
        startPlainClip(QByteArray(reinterpret_cast<const char *>(mono.data()), qsizetype(mono.size() * 2)), wav);
    }

    void startPlainClip(QByteArray file, const WavClip &wav)
    {
        clip_ = PlainClip{std::move(file), wav, 0};
        playingOut_ = false;
        cutPending_ = true;
    }

    static const char *samplesOf(const QByteArray &file, const WavClip &wav, std::size_t frame = 0)
    {
        return file.constData() + wav.dataOffset + frame * wav.channels * 2;
    }

    // The clip from `frame` on as the tone's stream takes it. Copied first: the
    // samples in the file need not be aligned for 16-bit reads.
    static std::vector<std::int16_t> streamSamples(const QByteArray &file, const WavClip &wav, std::size_t frame = 0)
    {
        std::vector<std::int16_t> samples((wav.frames - frame) * wav.channels);
        std::memcpy(samples.data(), samplesOf(file, wav, frame), samples.size() * 2);
        return ToneSynth::toMono(samples.data(), wav.frames - frame, wav.channels, wav.rate);
    }

    bool stepClip()
    {
        const WavClip &wav = clip_->wav;
        if (!usable(Layout::Clip, wav.channels, wav.rate)) {
            clip_.reset();
            return true;
        }
        if (cutPending_) {
            cutPending_ = false;
            if (!readyForNewSound())
                return true;
        }
        return writeFrames(
            wav.frames - clip_->written, [&](std::size_t) { return samplesOf(clip_->file, wav, clip_->written); },
            [&](std::size_t written) {
                clip_->written += written;
                if (clip_->written >= wav.frames) {
                    clip_.reset();
                    playingOut_ = true;
                }
            });
    }

    bool stepStream()
    {
        if (clip_)
            moveClipIntoStream();
        if (!usable(Layout::Stream, DefaultChannels, DefaultRate)) {
            synth_.dropSounds();
            if (!synth_.toneOn())
                return true;
            // The tone stays asked for: try the device again when it is due.
            return wait(false, int(untilRetry().count())) != Wake::Failed;
        }
        return writeFrames(
            mix_.size(),
            [this](std::size_t frames) {
                synth_.render(mix_.data(), frames);
                return mix_.data();
            },
            [this](std::size_t) {
                if (!synth_.active())
                    playingOut_ = true;
            });
    }

    // One non-blocking write of what the device takes now, at most `most` frames:
    // `fill(frames)` gives the samples, `wrote(frames)` hears how many went out.
    // False, as for step(), when the worker must end.
    template<typename Fill, typename Wrote>
    bool writeFrames(std::size_t most, Fill fill, Wrote wrote)
    {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.get());
        if (avail < 0) {
            recover(int(avail));
            return true;
        }
        // Never more than the device offers: asking for more makes a non-blocking
        // write refuse (-EAGAIN) below one period even when the device's poll
        // descriptor already says it takes more, and the worker would spin.
        const auto frames = std::min(std::size_t(avail), most);
        if (frames == 0)
            return waitForDevice();
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), fill(frames), frames);
        if (n == -EAGAIN)
            return waitForDevice();
        if (n < 0) {
            recover(int(n));
            return true;
        }
        emptyWakes_ = 0;
        wrote(std::size_t(n));
        return true;
    }

    // Written to the end: wait until it has been heard, then get ready for the next sound.
    bool stepPlayout()
    {
        snd_pcm_sframes_t delay = 0;
        if (pcm_ && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING && snd_pcm_delay(pcm_.get(), &delay) == 0
            && delay > 0) {
            const Wake woke = wait(false, int(delay * 1000 / rate_) + 5);
            return woke != Wake::Failed;
        }
        playingOut_ = false;
        if (!keepOpen_)
            return true; // let go by the next step, with nothing left to play
        if (layout_ == Layout::Stream)
            open(Layout::Clip, DefaultChannels, DefaultRate);
        else
            readyForNewSound();
        return true;
    }

    // The clip goes on in the tone's stream from what has not been heard yet.
    void moveClipIntoStream()
    {
        std::size_t from = clip_->written;
        snd_pcm_sframes_t delay = 0;
        if (pcm_ && snd_pcm_delay(pcm_.get(), &delay) == 0 && delay > 0)
            from -= std::min(from, std::size_t(delay));
        const WavClip &wav = clip_->wav;
        synth_.setClip(streamSamples(clip_->file, wav, std::min(from, wav.frames)));
        clip_.reset();
        playingOut_ = false;
    }

    // A device in the layout asked for, opened now if need be; false while it is missing.
    bool usable(Layout layout, unsigned channels, unsigned rate)
    {
        if (pcm_ && layout_ == layout && channels_ == channels && rate_ == rate)
            return true;
        if (pcm_) {
            if (const int rc = snd_pcm_drop(pcm_.get()); rc < 0)
                qCWarning(lcSound, "snd_pcm_drop: %s", snd_strerror(rc));
        }
        return open(layout, channels, rate);
    }

    // Drops what is still playing and prepares the device for a new start.
    bool readyForNewSound()
    {
        if (!pcm_)
            return false;
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        if (state == SND_PCM_STATE_PREPARED)
            return true;
        // A sound server's stream (an external plugin) still running after all
        // it was given has been heard takes the next sound as it is: dropping and
        // preparing it would make the server build a new stream for every word.
        // Other devices are dropped as before (the file plugin writes out its
        // last part only then).
        snd_pcm_sframes_t delay = 0;
        if (state == SND_PCM_STATE_RUNNING && snd_pcm_type(pcm_.get()) == SND_PCM_TYPE_IOPLUG
            && snd_pcm_delay(pcm_.get(), &delay) == 0 && delay <= 0)
            return true;
        int rc = snd_pcm_drop(pcm_.get());
        if (rc >= 0)
            rc = snd_pcm_prepare(pcm_.get());
        if (rc < 0)
            return lost("snd_pcm_drop/prepare", rc);
        return true;
    }

    void recover(int error)
    {
        if (error == -EPIPE && layout_ == Layout::Stream) {
            underruns_.fetch_add(1, std::memory_order_relaxed);
            qCDebug(lcSound, "the tone's stream ran dry");
        }
        if (const int rc = snd_pcm_recover(pcm_.get(), error, 1); rc < 0)
            lost("snd_pcm_writei", error);
    }

    bool lost(const char *call, int rc)
    {
        pcm_.reset();
        clip_.reset();
        synth_.dropSounds();
        playingOut_ = false;
        return deviceFailed(call, rc);
    }

    // Waits until the device takes more frames or a request comes in.
    bool waitForDevice()
    {
        // Should a device's poll descriptor keep saying "writable" while it
        // takes nothing, sleep a period instead of asking it again at once.
        if (emptyWakes_ >= 2) {
            emptyWakes_ = 0;
            return wait(false, int(std::max<snd_pcm_uframes_t>(1, periodFrames_ * 1000 / rate_))) != Wake::Failed;
        }
        const Wake woke = wait(true, -1);
        if (woke == Wake::Writable)
            ++emptyWakes_;
        return woke != Wake::Failed;
    }

    Wake wait(bool onDevice, int timeoutMs)
    {
        int count = 0;
        if (onDevice) {
            count = snd_pcm_poll_descriptors_count(pcm_.get());
            if (count <= 0) {
                lost("snd_pcm_poll_descriptors_count", count < 0 ? count : -EIO);
                return Wake::Other;
            }
        }
        fds_.resize(std::size_t(count) + 1);
        if (onDevice) {
            if (const int rc = snd_pcm_poll_descriptors(pcm_.get(), fds_.data(), unsigned(count)); rc < 0) {
                lost("snd_pcm_poll_descriptors", rc);
                return Wake::Other;
            }
        }
        fds_[std::size_t(count)] = {wake_.fd(), POLLIN, 0};
        const int ready = ::poll(fds_.data(), fds_.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                return Wake::Other;
            qCWarning(lcSound, "poll: %s; sound is off", std::strerror(errno));
            return Wake::Failed;
        }
        if (fds_[std::size_t(count)].revents & POLLIN) {
            wake_.clear();
            return Wake::Request;
        }
        if (!onDevice || ready == 0)
            return Wake::Other;
        unsigned short revents = 0;
        if (const int rc = snd_pcm_poll_descriptors_revents(pcm_.get(), fds_.data(), unsigned(count), &revents);
            rc < 0) {
            lost("snd_pcm_poll_descriptors_revents", rc);
            return Wake::Other;
        }
        // An error shows in the next avail_update, which recovers from it.
        return (revents & POLLOUT) ? Wake::Writable : Wake::Other;
    }

    // The clip's file, or the default alert's when the name has no playable clip;
    // empty when not even the alert can be read.
    QByteArray loadClip(const std::string &name, WavClip &clip) const
    {
        if (isClipName(name)) {
            QFile file(clipFolder_ + u'/' + QString::fromLatin1(name) + QStringLiteral(".wav"));
            if (QByteArray bytes = readClip(file, clip); !bytes.isEmpty())
                return bytes;
            if (file.isOpen())
                qCWarning(lcSound, "%s is not a 16-bit PCM WAVE file; playing the alert", qPrintable(file.fileName()));
        }
        QFile alert(Sound::defaultAlertPath());
        if (QByteArray bytes = readClip(alert, clip); !bytes.isEmpty())
            return bytes;
        qCWarning(lcSound, "the default alert %s cannot be played", qPrintable(alert.fileName()));
        return {};
    }

    // The file's bytes with their layout in clip; empty when it cannot be
    // opened (file stays closed) or is no clip this plays.
    static QByteArray readClip(QFile &file, WavClip &clip)
    {
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.readAll();
        const auto parsed = WavClip::parse({bytes.constData(), std::size_t(bytes.size())});
        if (!parsed)
            return {};
        clip = *parsed;
        return bytes;
    }

    std::chrono::milliseconds untilRetry() const
    {
        if (!nextAttempt_)
            return 0ms;
        return std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(*nextAttempt_ - Clock::now()));
    }

    bool open(Layout layout, unsigned channels, unsigned rate)
    {
        pcm_.reset();
        if (untilRetry() > 0ms)
            return false;
        qCDebug(lcSound, "opening sound device \"%s\"", device_.c_str());
        suitThreadTo(layout);
        snd_pcm_t *raw = nullptr;
        int rc = snd_pcm_open(&raw, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (rc < 0)
            return deviceFailed("snd_pcm_open", rc);
        PcmHandle pcm(raw);
        if (layout == Layout::Stream) {
            rc = setParams(raw, channels, rate, StreamLatencyUs, StreamPeriods);
        } else {
            rc = setParams(raw, channels, rate, ClipLatencyUs, ClipPeriods);
        }
        if (rc < 0)
            return deviceFailed("snd_pcm_set_params", rc);
        snd_pcm_uframes_t buffer = 0, period = 0;
        if ((rc = snd_pcm_get_params(raw, &buffer, &period)) < 0)
            return deviceFailed("snd_pcm_get_params", rc);
        // Start with the first frame written: a clip shorter than the buffer must
        // play too. Wake when a period's room is free.
        snd_pcm_sw_params_t *sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if ((rc = snd_pcm_sw_params_current(raw, sw)) < 0
            || (rc = snd_pcm_sw_params_set_start_threshold(raw, sw, 1)) < 0
            || (rc = snd_pcm_sw_params_set_avail_min(raw, sw, period)) < 0 || (rc = snd_pcm_sw_params(raw, sw)) < 0)
            return deviceFailed("snd_pcm_sw_params", rc);

        qCDebug(lcSound, "sound device \"%s\": %u ch, %u Hz, buffer %lu, period %lu frames", device_.c_str(), channels,
                rate, buffer, period);
        if (deviceMissing_)
            qCInfo(lcSound, "sound device \"%s\" is back", device_.c_str());
        deviceMissing_ = false;
        retryAfter_ = FirstRetry;
        nextAttempt_.reset();
        pcm_ = std::move(pcm);
        layout_ = layout;
        channels_ = channels;
        rate_ = rate;
        periodFrames_ = period;
        mix_.resize(buffer);
        emptyWakes_ = 0;
        return true;
    }

    static int setParams(snd_pcm_t *pcm, unsigned channels, unsigned rate, unsigned latencyUs, unsigned periods)
    {
        snd_pcm_hw_params_t *hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        int rc = 0;
        unsigned actualRate = rate;
        snd_pcm_uframes_t period = snd_pcm_uframes_t(std::uint64_t(rate) * latencyUs / 1000000 / periods);
        int dir = 0;
        if ((rc = snd_pcm_hw_params_any(pcm, hw)) < 0 || (rc = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1)) < 0
            || (rc = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0
            || (rc = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0
            || (rc = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0
            || (rc = snd_pcm_hw_params_set_rate_near(pcm, hw, &actualRate, nullptr)) < 0
            || (rc = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir)) < 0
            || (rc = snd_pcm_hw_params_set_periods_near(pcm, hw, &periods, nullptr)) < 0
            || (rc = snd_pcm_hw_params(pcm, hw)) < 0)
            return rc;
        return actualRate == rate ? 0 : -EINVAL;
    }

    // Logged once per spell without a device. The next try waits 1 s, then
    // twice as long each time up to 30 s.
    bool deviceFailed(const char *call, int rc)
    {
        if (!deviceMissing_)
            qCWarning(lcSound, "%s on \"%s\": %s; sound is silent", call, device_.c_str(), snd_strerror(rc));
        deviceMissing_ = true;
        nextAttempt_ = Clock::now() + retryAfter_;
        retryAfter_ = std::min(retryAfter_ * 2, LastRetry);
        return false;
    }

    const std::string device_;
    const QString clipFolder_;
    EventFd wake_;

    std::mutex mutex_;
    Requests pending_;      // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::atomic<std::uint64_t> underruns_{0};

    // Used by the worker thread only.
    bool keepOpen_;        // between sounds: from warmUp() (or AtOnce) to release()
    cpu_set_t freeCpus_{}; // the worker's CPUs as it started
    bool realTime_ = false;
    PcmHandle pcm_;
    Layout layout_ = Layout::Clip;
    unsigned channels_ = 0;
    unsigned rate_ = DefaultRate;
    snd_pcm_uframes_t periodFrames_ = 0;
    bool deviceMissing_ = false;
    std::chrono::milliseconds retryAfter_ = FirstRetry;
    std::optional<Clock::time_point> nextAttempt_;
    std::vector<pollfd> fds_;
    int emptyWakes_ = 0;

    ToneSynth synth_;
    std::vector<std::int16_t> mix_;
    std::optional<PlainClip> clip_;
    bool cutPending_ = false;
    bool playingOut_ = false;

    std::thread thread_;
};

Sound::Sound(std::string device, QString clipFolder, Opening opening)
    : worker_(std::make_unique<Worker>(std::move(device), std::move(clipFolder), opening == Opening::AtOnce))
{ }

void Sound::warmUp()
{
    worker_->request([](Requests &r) { r.keepOpen = true; });
}

void Sound::release()
{
    worker_->request([](Requests &r) { r.keepOpen = false; });
}

Sound::~Sound() = default;

void Sound::play(const std::string &name)
{
    worker_->request([&](Requests &r) {
        r.clip = name;
        r.samples.reset();
    });
}

void Sound::playSamples(std::shared_ptr<const std::vector<std::int16_t>> samples, unsigned rate)
{
    worker_->request([&](Requests &r) {
        r.clip.reset();
        r.samples = std::move(samples);
        r.samplesRate = rate;
    });
}

void Sound::setTone(double hz)
{
    worker_->request([&](Requests &r) { r.tone = hz; });
}

void Sound::beep(BeepKind kind)
{
    worker_->request([&](Requests &r) { r.beep = kind; });
}

void Sound::setDucking(bool duckUnderClips)
{
    worker_->request([&](Requests &r) { r.ducking = duckUnderClips; });
}

std::uint64_t Sound::underruns() const
{
    return worker_->underruns();
}

QString Sound::defaultAlertPath()
{
    return QStringLiteral(":/voice/alert.wav");
}
