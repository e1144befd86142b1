// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// parec on the test script's null sink monitor, writing straight into a file
// (20 ms at a time: shorter reads get dropped on a busy machine),
// with a clock: a thread notes how many frames the file holds at each moment,
// so that a frame of the capture maps to the steady clock. A frame is never in
// the file before it was played, so the earliest mapping the notes allow is
// taken; a frame's time so found is never earlier than when it was played.
// While it runs, capturedUntil() says how far the file has got, for waits on it.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

class SinkCapture
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Rate = 44100;

    SinkCapture()
        : path_(dir_.filePath(QStringLiteral("capture.raw")))
    { }

    ~SinkCapture()
    {
        stopClock();
        if (parec_.state() != QProcess::NotRunning) {
            parec_.kill();
            parec_.waitForFinished(5000);
        }
    }

    SinkCapture(const SinkCapture &) = delete;
    SinkCapture &operator=(const SinkCapture &) = delete;

    // Returns once the monitor delivers samples.
    bool start()
    {
        parec_.setStandardOutputFile(path_);
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), qEnvironmentVariable("ORBELON_TEST_SINK") + QStringLiteral(".monitor"),
                      QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        if (!parec_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 500; ++i) {
            if (QFileInfo(path_).size() >= 2 * Rate / 10)
                break;
            QThread::msleep(10);
        }
        if (QFileInfo(path_).size() < 2 * Rate / 10)
            return false;
        clockRunning_ = true;
        clock_ = std::thread([this] {
            while (clockRunning_) {
                const auto now = Clock::now();
                const qint64 frames = QFileInfo(path_).size() / 2;
                const auto start =
                    now
                    - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / Rate));
                const std::lock_guard lock(mutex_);
                frames_ = frames;
                if (!haveStart_ || start < start_) {
                    start_ = start;
                    haveStart_ = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return true;
    }

    std::vector<std::int16_t> stop()
    {
        stopClock();
        parec_.terminate();
        parec_.waitForFinished(5000);
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        std::vector<std::int16_t> s(std::size_t(bytes.size() / 2));
        std::memcpy(s.data(), bytes.constData(), s.size() * 2);
        return s;
    }

    // When frame `index` of the capture was played (valid after stop()).
    Clock::time_point timeOf(double index) const
    {
        const std::lock_guard lock(mutex_);
        return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(index / Rate));
    }

    // The frame played at `t`, possibly before the capture's start (negative).
    double frameAt(Clock::time_point t) const
    {
        const std::lock_guard lock(mutex_);
        return std::chrono::duration<double>(t - start_).count() * Rate;
    }

    // While capturing: when the last frame in the file so far was played.
    Clock::time_point capturedUntil() const { return timeOf(double(framesCaptured())); }

    qint64 framesCaptured() const
    {
        const std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void stopClock()
    {
        clockRunning_ = false;
        if (clock_.joinable())
            clock_.join();
    }

    QTemporaryDir dir_;
    QString path_;
    QProcess parec_;
    std::thread clock_;
    std::atomic<bool> clockRunning_{false};
    mutable std::mutex mutex_;
    Clock::time_point start_{};
    qint64 frames_ = 0;
    bool haveStart_ = false;
};
