#include "platform/Sound.h"

#include "platform/WavClip.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcSound, "orbelon.sound")

namespace {

// A new clip drops what is buffered, so the buffer's size only guards against
// underruns on a busy system.
constexpr unsigned LatencyUs = 200000;
constexpr unsigned ClipChannels = 1;
constexpr unsigned ClipRate = 44100;

struct ClosePcm
{
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, ClosePcm>;

// Wakes the worker from its poll: a new clip or shutdown.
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

} // namespace

class Sound::Worker
{
public:
    Worker(std::string device, QString clipFolder)
        : device_(std::move(device))
        , clipFolder_(std::move(clipFolder))
    {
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

    void request(const std::string &name)
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            pending_ = name;
        }
        wake_.signal();
    }

private:
    void run()
    {
        // Opened ahead so that the first clip starts as quickly as the later ones.
        openDevice(ClipChannels, ClipRate);
        std::string name;
        while (nextRequest(name)) {
            try {
                playNamed(name);
            } catch (const std::exception &e) {
                qCWarning(lcSound, "playing \"%s\": %s", name.c_str(), e.what());
            }
        }
        if (pcm_) {
            if (const int rc = snd_pcm_drop(pcm_.get()); rc < 0)
                qCWarning(lcSound, "snd_pcm_drop: %s", snd_strerror(rc));
        }
        pcm_.reset();
    }

    bool nextRequest(std::string &name)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return false;
                if (pending_) {
                    name = std::move(*pending_);
                    pending_.reset();
                    return true;
                }
            }
            pollfd wake{wake_.fd(), POLLIN, 0};
            if (::poll(&wake, 1, -1) < 0 && errno != EINTR) {
                qCWarning(lcSound, "poll: %s; sound is off", std::strerror(errno));
                return false;
            }
            wake_.clear();
        }
    }

    bool interrupted()
    {
        std::lock_guard lock(mutex_);
        return stopping_ || pending_.has_value();
    }

    void playNamed(const std::string &name)
    {
        if (pcm_) {
            if (const int rc = snd_pcm_drop(pcm_.get()); rc < 0) {
                qCWarning(lcSound, "snd_pcm_drop: %s", snd_strerror(rc));
                pcm_.reset();
            }
        }

        WavClip clip;
        const QByteArray file = loadClip(name, clip);
        if (file.isEmpty())
            return;
        if (!pcm_ || clip.channels != channels_ || clip.rate != rate_) {
            if (!openDevice(clip.channels, clip.rate))
                return;
        }
        if (const int rc = snd_pcm_prepare(pcm_.get()); rc < 0) {
            qCWarning(lcSound, "snd_pcm_prepare: %s", snd_strerror(rc));
            pcm_.reset();
            return;
        }
        write(file.constData() + clip.dataOffset, clip.frames, clip.channels);
    }

    // The clip's file, or the default alert's when the name has no playable clip;
    // empty when not even the alert can be read.
    QByteArray loadClip(const std::string &name, WavClip &clip) const
    {
        if (isClipName(name)) {
            QFile file(clipFolder_ + u'/' + QString::fromLatin1(name) + QStringLiteral(".wav"));
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray bytes = file.readAll();
                if (auto parsed = WavClip::parse({bytes.constData(), std::size_t(bytes.size())})) {
                    clip = *parsed;
                    return bytes;
                }
                qCWarning(lcSound, "%s is not a 16-bit PCM WAVE file; playing the alert",
                          qPrintable(file.fileName()));
            }
        }
        QFile alert(Sound::defaultAlertPath());
        if (alert.open(QIODevice::ReadOnly)) {
            QByteArray bytes = alert.readAll();
            if (auto parsed = WavClip::parse({bytes.constData(), std::size_t(bytes.size())})) {
                clip = *parsed;
                return bytes;
            }
        }
        qCWarning(lcSound, "the default alert %s cannot be played", qPrintable(alert.fileName()));
        return {};
    }

    bool openDevice(unsigned channels, unsigned rate)
    {
        pcm_.reset();
        snd_pcm_t *raw = nullptr;
        int rc = snd_pcm_open(&raw, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (rc < 0)
            return deviceFailed("snd_pcm_open", rc);
        PcmHandle pcm(raw);
        rc = snd_pcm_set_params(raw, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                rate, 1, LatencyUs);
        if (rc < 0)
            return deviceFailed("snd_pcm_set_params", rc);
        // Start with the first frame written: a clip shorter than the buffer must play too.
        snd_pcm_sw_params_t *sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if ((rc = snd_pcm_sw_params_current(raw, sw)) < 0
            || (rc = snd_pcm_sw_params_set_start_threshold(raw, sw, 1)) < 0
            || (rc = snd_pcm_sw_params(raw, sw)) < 0)
            return deviceFailed("snd_pcm_sw_params", rc);

        if (deviceMissing_)
            qCInfo(lcSound, "sound device \"%s\" is back", device_.c_str());
        deviceMissing_ = false;
        pcm_ = std::move(pcm);
        channels_ = channels;
        rate_ = rate;
        return true;
    }

    // Logged once per spell without a device: it is tried again for every clip.
    bool deviceFailed(const char *call, int rc)
    {
        if (!deviceMissing_)
            qCWarning(lcSound, "%s on \"%s\": %s; clips are silent", call, device_.c_str(),
                      snd_strerror(rc));
        deviceMissing_ = true;
        return false;
    }

    void write(const char *samples, std::size_t frames, unsigned channels)
    {
        const std::size_t frameBytes = std::size_t{channels} * 2;
        std::size_t done = 0;
        while (done < frames && !interrupted()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), samples + done * frameBytes, frames - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n == 0 || n == -EAGAIN) {
                if (!waitWritable())
                    return;
            } else if ((n = snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1)) < 0) {
                qCWarning(lcSound, "snd_pcm_writei: %s", snd_strerror(static_cast<int>(n)));
                pcm_.reset();
                return;
            }
        }
    }

    // Waits until the device takes more frames or a request comes in.
    bool waitWritable()
    {
        const int count = snd_pcm_poll_descriptors_count(pcm_.get());
        if (count <= 0) {
            qCWarning(lcSound, "snd_pcm_poll_descriptors_count: %s", snd_strerror(count));
            return false;
        }
        fds_.resize(std::size_t(count) + 1);
        const int filled = snd_pcm_poll_descriptors(pcm_.get(), fds_.data(), unsigned(count));
        if (filled < 0) {
            qCWarning(lcSound, "snd_pcm_poll_descriptors: %s", snd_strerror(filled));
            return false;
        }
        fds_[std::size_t(count)] = {wake_.fd(), POLLIN, 0};
        if (::poll(fds_.data(), fds_.size(), -1) < 0) {
            if (errno == EINTR)
                return true;
            qCWarning(lcSound, "poll: %s", std::strerror(errno));
            return false;
        }
        if (fds_[std::size_t(count)].revents & POLLIN) {
            wake_.clear();
            return true;
        }
        unsigned short revents = 0;
        if (const int rc = snd_pcm_poll_descriptors_revents(pcm_.get(), fds_.data(), unsigned(count),
                                                            &revents);
            rc < 0) {
            qCWarning(lcSound, "snd_pcm_poll_descriptors_revents: %s", snd_strerror(rc));
            return false;
        }
        // An error shows up again in the next write, which recovers from it.
        return true;
    }

    const std::string device_;
    const QString clipFolder_;
    EventFd wake_;

    std::mutex mutex_;
    std::optional<std::string> pending_; // guarded by mutex_
    bool stopping_ = false;              // guarded by mutex_

    // Used by the worker thread only.
    PcmHandle pcm_;
    unsigned channels_ = 0;
    unsigned rate_ = 0;
    bool deviceMissing_ = false;
    std::vector<pollfd> fds_;

    std::thread thread_;
};

Sound::Sound(std::string device, QString clipFolder)
    : worker_(std::make_unique<Worker>(std::move(device), std::move(clipFolder)))
{
}

Sound::~Sound() = default;

void Sound::play(const std::string &name)
{
    worker_->request(name);
}

QString Sound::defaultAlertPath()
{
    return QStringLiteral(":/voice/alert.wav");
}
