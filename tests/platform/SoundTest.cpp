// SPDX-License-Identifier: GPL-3.0-or-later
// platform/Sound against the test's PulseAudio server: ALSA "default" plays
// into its null sink, and parec records the sink's monitor while the test plays.
#include "platform/Sound.h"
#include "platform/WavClip.h"
#include "common/SinkCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;

namespace {

constexpr int Rate = 44100;

std::ptrdiff_t frames(std::chrono::milliseconds ms)
{
    return std::ptrdiff_t(ms.count() * Rate / 1000);
}

double millis(std::ptrdiff_t frames)
{
    return double(frames) * 1000.0 / Rate;
}

QString sinkName()
{
    return qEnvironmentVariable("ORBELON_TEST_SINK");
}

bool pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Samples tone(double hz, std::chrono::milliseconds length, double amplitude)
{
    Samples s(std::size_t(frames(length)));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / Rate)));
    return s;
}

QByteArray le32(std::uint32_t v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

QByteArray le16(std::uint32_t v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

QByteArray sampleBytes(const Samples &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size() * 2));
}

bool writeClip(const QString &path, const Samples &s)
{
    const auto n = std::uint32_t(s.size() * 2);
    QFile f(path);
    return f.open(QIODevice::WriteOnly)
           && f.write("RIFF" + le32(38 + n) + "WAVE" + "fmt " + le32(18) + le16(1) + le16(1) + le32(Rate)
                      + le32(2 * Rate) + le16(2) + le16(16) + le16(0) + "data" + le32(n) + sampleBytes(s))
                  == 46 + n;
}

Samples loadClip(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const auto clip = WavClip::parse({bytes.constData(), std::size_t(bytes.size())});
    if (!clip || clip->channels != 1 || clip->rate != Rate)
        return {};
    Samples s(clip->frames);
    std::memcpy(s.data(), bytes.constData() + clip->dataOffset, s.size() * 2);
    return s;
}

int peakIn(const Samples &s, std::ptrdiff_t from, std::ptrdiff_t to)
{
    int p = 0;
    for (auto i = std::max<std::ptrdiff_t>(from, 0); i < std::min<std::ptrdiff_t>(to, std::ssize(s)); ++i)
        p = std::max(p, std::abs(int(s[std::size_t(i)])));
    return p;
}

std::optional<std::ptrdiff_t> firstAbove(const Samples &s, std::ptrdiff_t from, int level)
{
    for (auto i = from; i < std::ssize(s); ++i)
        if (std::abs(int(s[std::size_t(i)])) > level)
            return i;
    return std::nullopt;
}

std::optional<std::ptrdiff_t> lastAbove(const Samples &s, int level)
{
    for (auto i = std::ssize(s) - 1; i >= 0; --i)
        if (std::abs(int(s[std::size_t(i)])) > level)
            return i;
    return std::nullopt;
}

// Normalised correlation of the clip with the recording at the best offset near
// where the recording's sound starts: 1 for the same waveform at any level.
struct Match
{
    double correlation = 0;
    std::ptrdiff_t offset = 0;
};

Match findClip(const Samples &recording, const Samples &clip)
{
    const int level = peakIn(clip, 0, std::ssize(clip)) / 10;
    const auto heard = firstAbove(recording, 0, level / 4);
    const auto inClip = firstAbove(clip, 0, level);
    if (!heard || !inClip)
        return {};
    Match best;
    const std::ptrdiff_t guess = *heard - *inClip;
    for (auto offset = guess - frames(10ms); offset <= guess + frames(10ms); ++offset) {
        if (offset < 0 || offset + std::ssize(clip) > std::ssize(recording))
            continue;
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < clip.size(); ++i) {
            const double x = clip[i], y = recording[std::size_t(offset) + i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (c > best.correlation)
            best = {c, offset};
    }
    return best;
}

// parec on the sink's monitor, writing straight into a file so that it never
// waits for the test.
class Recording
{
public:
    Recording()
        : path_(dir_.filePath(QStringLiteral("capture.raw")))
    { }

    ~Recording()
    {
        if (parec_.state() != QProcess::NotRunning) {
            parec_.kill();
            parec_.waitForFinished(5000);
        }
    }

    // Returns once the monitor delivers samples.
    bool start()
    {
        parec_.setStandardOutputFile(path_);
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), sinkName() + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                      QStringLiteral("--latency-msec=5")});
        if (!parec_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 500; ++i) {
            if (QFileInfo(path_).size() >= 2 * frames(100ms))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    Samples stop()
    {
        parec_.terminate();
        parec_.waitForFinished(5000);
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        Samples s(std::size_t(bytes.size() / 2));
        std::memcpy(s.data(), bytes.constData(), s.size() * 2);
        return s;
    }

private:
    QTemporaryDir dir_;
    QString path_;
    QProcess parec_;
};

class SoundOnSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (sinkName().isEmpty())
            GTEST_SKIP() << "no PulseAudio test sink (ORBELON_TEST_SINK unset; scripts/test "
                            "starts one)";
        // Full level and sound on, whatever an earlier test left.
        ASSERT_TRUE(pactl({QStringLiteral("set-sink-volume"), sinkName(), QStringLiteral("65536")}));
        ASSERT_TRUE(pactl({QStringLiteral("set-sink-mute"), sinkName(), QStringLiteral("0")}));
    }

    // Plays one clip and records it.
    Samples record(Sound &sound, const std::string &name, std::chrono::milliseconds length)
    {
        Recording recording;
        if (!recording.start()) {
            ADD_FAILURE() << "parec did not start recording";
            return {};
        }
        sound.play(name);
        std::this_thread::sleep_for(length + 500ms);
        return recording.stop();
    }
};

TEST_F(SoundOnSink, NewClipCutsTheOneStillPlaying)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("LONG.wav")), tone(440, 3000ms, 8000)));
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("SHORT.wav")), tone(1000, 300ms, 24000)));
    Sound sound("default", dir.path());

    // The second call is made 1500 ms after the first, and the onsets are compared
    // with the calls as actually made. The sound server joins a new stream on its
    // next 10 ms step, and on a busy machine it or the test may be late, so a run
    // whose onsets are off is repeated twice before the test fails.
    Samples heard;
    double callGap = 0;
    std::optional<std::ptrdiff_t> first, second;
    for (int run = 0; run < 3; ++run) {
        Recording recording;
        ASSERT_TRUE(recording.start());
        const auto firstCall = std::chrono::steady_clock::now();
        sound.play("LONG");
        std::this_thread::sleep_until(firstCall + 1500ms);
        const auto secondCall = std::chrono::steady_clock::now();
        sound.play("SHORT");
        std::this_thread::sleep_until(firstCall + 3600ms);
        heard = recording.stop();
        callGap = std::chrono::duration<double, std::milli>(secondCall - firstCall).count();

        first = firstAbove(heard, 0, 2000);
        ASSERT_TRUE(first) << "nothing was heard";
        second = firstAbove(heard, *first, 16000);
        ASSERT_TRUE(second) << "the second clip was not heard";
        if (std::abs(millis(*second - *first) - 1500.0) <= 20.0 && std::abs(millis(*second - *first) - callGap) <= 20.0)
            break;
    }
    EXPECT_NEAR(millis(*second - *first), 1500.0, 20.0) << "calls made " << callGap << " ms apart";
    EXPECT_NEAR(millis(*second - *first), callGap, 20.0);

    const auto window = frames(10ms);
    for (auto at = *first; at + window <= *second - 2 * window; at += window)
        ASSERT_GT(peakIn(heard, at, at + window), 7000)
            << "the first clip broke off " << millis(at - *first) << " ms in";
    for (auto at = *second; at + window <= *second + frames(290ms); at += window)
        ASSERT_GT(peakIn(heard, at, at + window), 20000)
            << "the second clip broke off " << millis(at - *second) << " ms in";
    ASSERT_GE(std::ssize(heard), *first + frames(3100ms)) << "recording too short";
    EXPECT_LT(peakIn(heard, *second + frames(330ms), *first + frames(3100ms)), 100)
        << "the first clip went on after the second";
}

// From play() to the clip's first sample leaving the sink, for clips that start
// on an idle device. The sink joins a new stream on its 10 ms steps, so single
// starts may take up to 20 ms more. The null sink renders up to its latency
// ahead of the clock (20 ms for this capture), so a sample may seem to leave it
// that much before it was played.
// The latency goal itself is measured by bench/program.sh; here only that each
// clip starts right away, not after something queued before it.
TEST_F(SoundOnSink, EachClipStartsRightAfterPlay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("BLIP.wav")), tone(1000, 150ms, 16000)));
    Sound sound("default", dir.path());
    SinkCapture capture;
    ASSERT_TRUE(capture.start());
    std::this_thread::sleep_for(300ms);
    std::vector<SinkCapture::Clock::time_point> calls;
    for (int i = 0; i < 7; ++i) {
        calls.push_back(SinkCapture::Clock::now());
        sound.play("BLIP");
        std::this_thread::sleep_until(calls.back() + 500ms);
    }
    const Samples heard = capture.stop();

    std::vector<double> lags;
    std::string shown;
    for (const auto call : calls) {
        const auto from = std::max<std::ptrdiff_t>(0, std::ptrdiff_t(capture.frameAt(call)) - frames(5ms));
        const auto start = firstAbove(heard, from, 100);
        ASSERT_TRUE(start) << "a clip was not heard";
        lags.push_back(std::chrono::duration<double, std::milli>(capture.timeOf(double(*start)) - call).count());
        shown += std::to_string(std::lround(lags.back())) + " ";
    }
    std::sort(lags.begin(), lags.end());
    EXPECT_GE(lags.front(), -25.0) << "ms from play() to the first sample: " << shown;
    EXPECT_LE(lags.back(), 250.0) << "ms from play() to the first sample: " << shown;
    std::cout << "ms from play() to the first sample: " << shown << '\n';
}

class NamedClip
    : public SoundOnSink
    , public ::testing::WithParamInterface<std::string>
{ };

TEST_P(NamedClip, PlaysTheProgramsClip)
{
    const Samples clip = loadClip(QStringLiteral(":/voice/%1.wav").arg(QString::fromStdString(GetParam())));
    ASSERT_FALSE(clip.empty());
    Sound sound;
    const Samples heard = record(sound, GetParam(), std::chrono::milliseconds(clip.size() * 1000 / Rate));
    EXPECT_GT(findClip(heard, clip).correlation, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Words, NamedClip, ::testing::Values("IKI", "YETMIS"));

// A sweep from 300 to 2000 Hz sampled at `rate`: played at any other rate than
// it was made for, it no longer matches itself.
Samples chirp(double rate, std::chrono::milliseconds length, double amplitude)
{
    const double seconds = std::chrono::duration<double>(length).count();
    Samples s(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        const double phase = 2 * std::numbers::pi * (300 * t + (2000 - 300) * t * t / (2 * seconds));
        s[i] = std::int16_t(std::lround(amplitude * std::sin(phase)));
    }
    return s;
}

// Samples made in memory (espeak-ng's figures, at its 22050 Hz) go through the
// same worker as the clips: heard as made, and they cut the clip still playing.
TEST_F(SoundOnSink, SamplesMadeInMemoryPlayAsAClip)
{
    const auto made = std::make_shared<const Samples>(chirp(22050, 600ms, 16000));
    const Samples asHeard = chirp(Rate, 600ms, 16000);
    {
        Sound sound;
        Recording recording;
        ASSERT_TRUE(recording.start());
        sound.playSamples(made, 22050);
        std::this_thread::sleep_for(1100ms);
        const Samples heard = recording.stop();
        EXPECT_GT(findClip(heard, asHeard).correlation, 0.95);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("LONG.wav")), tone(440, 3000ms, 8000)));
    Sound sound("default", dir.path());
    Recording recording;
    ASSERT_TRUE(recording.start());
    sound.play("LONG");
    std::this_thread::sleep_for(500ms);
    sound.playSamples(made, 22050);
    std::this_thread::sleep_for(1500ms);
    const Samples heard = recording.stop();
    const auto first = firstAbove(heard, 0, 2000);
    ASSERT_TRUE(first) << "nothing was heard";
    const auto sweep = firstAbove(heard, *first + frames(300ms), 12000);
    ASSERT_TRUE(sweep) << "the samples were not heard";
    EXPECT_NEAR(millis(*sweep - *first), 500.0, 60.0);
    ASSERT_GE(std::ssize(heard), *sweep + frames(1100ms)) << "recording too short";
    EXPECT_LT(peakIn(heard, *sweep + frames(650ms), *sweep + frames(1100ms)), 100)
        << "the clip went on after the samples";
}

class NameWithoutClip
    : public SoundOnSink
    , public ::testing::WithParamInterface<std::string>
{ };

TEST_P(NameWithoutClip, PlaysTheDefaultAlertOnce)
{
    const Samples alert = loadClip(Sound::defaultAlertPath());
    ASSERT_FALSE(alert.empty());
    Sound sound;
    const Samples heard = record(sound, GetParam(), std::chrono::milliseconds(alert.size() * 1000 / Rate));
    const Match match = findClip(heard, alert);
    EXPECT_GT(match.correlation, 0.95);
    const auto last = lastAbove(heard, 100);
    ASSERT_TRUE(last);
    EXPECT_LE(*last, match.offset + std::ssize(alert)) << "more than the alert was heard";
}

INSTANTIATE_TEST_SUITE_P(Names, NameWithoutClip,
                         ::testing::Values("", "YUZ",
                                           "S\xFD"
                                           "f\xFD"
                                           "r",
                                           "ON BIR", "../voice/IKI"));

TEST_F(SoundOnSink, WithoutADeviceClipsAreSilent)
{
    Recording recording;
    ASSERT_TRUE(recording.start());
    {
        Sound sound("orbelon_no_such_pcm");
        sound.play("IKI");
        sound.play("NOSUCH");
        std::this_thread::sleep_for(800ms);
    }
    // The same clips on the real device are heard: the recording works.
    {
        Sound sound;
        sound.play("IKI");
        std::this_thread::sleep_for(800ms);
    }
    const Samples heard = recording.stop();
    const auto first = firstAbove(heard, 0, 100);
    ASSERT_TRUE(first) << "the clip on the real device was not heard";
    const Match match = findClip(heard, loadClip(QStringLiteral(":/voice/IKI.wav")));
    EXPECT_GT(match.correlation, 0.95);
    EXPECT_GE(*first, match.offset) << "something sounded before the clip on the real device";
}

TEST_F(SoundOnSink, DestroyingStopsTheClip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("LONG.wav")), tone(440, 3000ms, 8000)));
    Recording recording;
    ASSERT_TRUE(recording.start());
    {
        Sound sound("default", dir.path());
        sound.play("LONG");
        std::this_thread::sleep_for(500ms);
    }
    std::this_thread::sleep_for(3000ms);
    const Samples heard = recording.stop();
    const auto first = firstAbove(heard, 0, 2000);
    const auto last = lastAbove(heard, 100);
    ASSERT_TRUE(first && last) << "nothing was heard";
    EXPECT_LT(millis(*last - *first), 1500.0) << "the clip played on after its owner was gone";
}

// Whether the sound server holds a stream of this process, waiting up to 3 s for it to be so.
bool ownStreamBecomes(bool present)
{
    const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
    for (int i = 0; i < 60; ++i) {
        QProcess p;
        p.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        if (p.waitForFinished(10000) && p.exitCode() == 0
            && QString::fromUtf8(p.readAllStandardOutput()).contains(mine) == present)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// An open device keeps a stream at the sound server, and with it the server's
// and the sound library's timing traffic: a program that is not reading a signal
// holds none.
TEST_F(SoundOnSink, HoldsTheDeviceOnlyWhileWanted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("BLIP.wav")), tone(1000, 300ms, 16000)));
    Sound sound("default", dir.path(), Sound::Opening::OnWarmUp);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(ownStreamBecomes(false)) << "the device was opened before it was wanted";

    // A sound before warmUp() is heard, and the device let go after it.
    Samples heard = record(sound, "BLIP", 300ms);
    EXPECT_TRUE(firstAbove(heard, 0, 8000)) << "the clip was not heard";
    EXPECT_TRUE(ownStreamBecomes(false)) << "the device stayed open after the clip";

    sound.warmUp();
    EXPECT_TRUE(ownStreamBecomes(true)) << "warmUp() did not open the device";
    heard = record(sound, "BLIP", 300ms);
    EXPECT_TRUE(firstAbove(heard, 0, 8000)) << "the clip was not heard";
    EXPECT_TRUE(ownStreamBecomes(true)) << "the device was closed between sounds after warmUp()";

    // Let go while a clip plays: it is heard to its end first.
    ASSERT_TRUE(writeClip(dir.filePath(QStringLiteral("LONG.wav")), tone(440, 1500ms, 16000)));
    Recording recording;
    ASSERT_TRUE(recording.start());
    sound.play("LONG");
    std::this_thread::sleep_for(300ms);
    sound.release();
    std::this_thread::sleep_for(1700ms);
    heard = recording.stop();
    const auto first = firstAbove(heard, 0, 8000);
    const auto last = lastAbove(heard, 8000);
    ASSERT_TRUE(first && last) << "the long clip was not heard";
    EXPECT_GT(millis(*last - *first), 1400.0) << "release() cut the clip short";
    EXPECT_TRUE(ownStreamBecomes(false)) << "release() did not let the device go";
}

// The threads of this process that run under SCHED_FIFO.
int realTimeThreads()
{
    int count = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the name in parentheses: state is field 3, the policy field 41.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 38 && fields[38].toInt() == SCHED_FIFO)
            ++count;
    }
    return count;
}

bool mayRunRealTime()
{
    bool allowed = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    return allowed;
}

// The tone's stream is refilled every 10 ms and runs real-time where allowed;
// clips go into their buffer a word at a time, and real-time wake-ups of the
// sound library's thread would only make them dearer.
TEST_F(SoundOnSink, OnlyTheToneRunsRealTime)
{
    Sound sound;
    sound.play("IKI");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(realTimeThreads(), 0) << "a clip plays with real-time threads";
    if (!mayRunRealTime())
        GTEST_SKIP() << "this process may not run threads real-time";
    sound.setTone(600);
    std::this_thread::sleep_for(300ms);
    EXPECT_GE(realTimeThreads(), 2) << "the tone's worker and the sound library's thread are not real-time";
    // The tone ends once its buffer has been heard, a moment later on a busy machine.
    sound.setTone(0);
    for (int i = 0; i < 60 && realTimeThreads() > 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(realTimeThreads(), 0) << "the threads stay real-time after the tone";
    sound.play("IKI");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(realTimeThreads(), 0) << "clips after the tone play with real-time threads";
}

// True when some thread of this process sleeps in that kernel function.
bool threadWaitsIn(const QByteArray &kernelFunction)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(tid + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == kernelFunction)
            return true;
    }
    return false;
}

// Opening a FIFO for writing blocks until it has a reader.
constexpr const char *FifoOpenWait = "wait_for_partner";

bool seeThreadWaitIn(const QByteArray &kernelFunction)
{
    for (int i = 0; i < 1000; ++i) {
        if (threadWaitsIn(kernelFunction))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Whether /proc shows a thread blocked in a FIFO's open, tried on a thread of our own.
bool kernelShowsFifoWaits(const QByteArray &probe)
{
    if (::mkfifo(probe.constData(), 0600) != 0)
        return false;
    std::thread writer([&] { ::close(::open(probe.constData(), O_WRONLY)); });
    const bool seen = seeThreadWaitIn(FifoOpenWait);
    const int reader = ::open(probe.constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
    return seen;
}

// ALSA's file plugin opens its output file while it sets the hardware parameters;
// on a FIFO without a reader that open blocks, and the device with it. No sink needed.
TEST(SoundDevice, PlayReturnsWhileTheDeviceBlocks)
{
    QTemporaryDir dir;
    if (!kernelShowsFifoWaits(dir.filePath(QStringLiteral("probe.fifo")).toLocal8Bit()))
        GTEST_SKIP() << "the kernel does not show where threads wait (/proc/self/task/*/wchan)";
    const QByteArray fifo = dir.filePath(QStringLiteral("pcm.fifo")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const Samples on = loadClip(QStringLiteral(":/voice/ON.wav"));
    ASSERT_FALSE(on.empty());
    // ON fits into the pipe: the worker never waits for the test to read.
    ASSERT_LT(on.size() * 2, 65536u);

    auto sound = std::make_unique<Sound>("file:FILE=" + fifo.toStdString() + ",FORMAT=raw");
    auto first = std::async(std::launch::async, [&] { sound->play("IKI"); });
    const bool blocked = seeThreadWaitIn(FifoOpenWait);
    auto second = std::async(std::launch::async, [&] { sound->play("ON"); });
    const bool returned =
        first.wait_for(10s) == std::future_status::ready && second.wait_for(10s) == std::future_status::ready;

    // The read end frees the device for good.
    const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    first.wait();
    second.wait();
    EXPECT_TRUE(blocked) << "the device was never opened";
    EXPECT_TRUE(returned) << "play() waited for the blocked device";
    ASSERT_GE(fd, 0);
    pollfd data{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&data, 1, 10000), 1) << "nothing was played after the device came free";
    sound.reset();
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);

    // The newest request replaced the one still waiting: IKI never started.
    EXPECT_EQ(bytes.size(), qsizetype(on.size() * 2));
    EXPECT_TRUE(bytes.startsWith(sampleBytes(on))) << "the device got other samples than ON's";
}

} // namespace
