// The figures spoken by espeak-ng: made once, in the background, kept in
// memory; the languages offered; the readout speaking them, or the Turkish clips
// when there is no voice. Against the machine's own espeak-ng (no fake).
#include "platform/ISound.h"
#include "platform/WavClip.h"
#include "readout/SpokenFigures.h"
#include "readout/SpokenLanguages.h"
#include "readout/VoiceReadout.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;
constexpr std::size_t MostBytes = 8 * 1024 * 1024;

// Made within this long on any machine the tests run on (a wait, not a measure:
// the benchmark times it).
constexpr int ReadyWithinMs = 60000;

bool waitUntilDone(const SpokenFigures &figures)
{
    return QTest::qWaitFor(
        [&] {
            return figures.state() == SpokenFigures::State::Ready || figures.state() == SpokenFigures::State::Failed;
        },
        ReadyWithinMs);
}

// What espeak-ng's own program says for the text in the voice, as 16-bit mono
// samples, with the silence around it cut as the figures' is (samples above 32).
Samples espeakProgramSays(const QString &language, const QString &text, unsigned &rate)
{
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), language, QStringLiteral("--stdout"), text});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QByteArray wav = p.readAllStandardOutput();
    // The program writes the data chunk's size as unknown (0x7FFFFFFF...): take
    // the samples from where the header puts them to the end of the output.
    const int data = wav.indexOf("data");
    if (data < 0 || wav.size() < data + 8)
        return {};
    std::memcpy(&rate, wav.constData() + 24, 4);
    const QByteArray body = wav.mid(data + 8);
    Samples s(std::size_t(body.size()) / 2);
    if (!s.empty())
        std::memcpy(s.data(), body.constData(), s.size() * 2);
    std::size_t b = 0, e = s.size();
    while (b < e && std::abs(int(s[b])) <= 32)
        ++b;
    while (e > b && std::abs(int(s[e - 1])) <= 32)
        --e;
    return Samples(s.begin() + std::ptrdiff_t(b), s.begin() + std::ptrdiff_t(e));
}

// How alike two sounds are: the correlation of their loudness in 10 ms steps
// (at 22050 Hz), less for any difference in length. espeak-ng keeps a little
// state from one text to the next, so the same text said twice is alike, not
// equal sample for sample.
double likeness(const Samples &a, const Samples &b)
{
    constexpr std::size_t Step = 220;
    auto loudness = [](const Samples &s) {
        std::vector<double> out;
        for (std::size_t at = 0; at + Step <= s.size(); at += Step) {
            double sum = 0;
            for (std::size_t i = at; i < at + Step; ++i)
                sum += double(s[i]) * s[i];
            out.push_back(std::sqrt(sum / Step));
        }
        return out;
    };
    const std::vector<double> x = loudness(a), y = loudness(b);
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i] / double(n);
        my += y[i] / double(n);
    }
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        xy += (x[i] - mx) * (y[i] - my);
        xx += (x[i] - mx) * (x[i] - mx);
        yy += (y[i] - my) * (y[i] - my);
    }
    if (xx == 0 || yy == 0)
        return 0;
    return xy / std::sqrt(xx * yy) * double(n) / double(std::max(x.size(), y.size()));
}

// The language codes `espeak-ng --voices` lists, each once.
QSet<QString> espeakProgramLanguages()
{
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("--voices")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QSet<QString> codes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() >= 2)
            codes.insert(fields[1]);
    }
    return codes;
}

class SpokenFiguresIn : public ::testing::TestWithParam<const char *>
{ };

TEST_P(SpokenFiguresIn, AllFiguresAreMadeOnceAndKeptInMemory)
{
    const QString language = QString::fromLatin1(GetParam());
    SpokenFigures figures;
    QSignalSpy changes(&figures, &SpokenFigures::stateChanged);
    figures.build(language);
    EXPECT_EQ(figures.state(), SpokenFigures::State::Building);
    EXPECT_EQ(figures.figure(72), nullptr) << "nothing to speak before the figures are ready";
    ASSERT_TRUE(waitUntilDone(figures));
    ASSERT_EQ(figures.state(), SpokenFigures::State::Ready) << figures.error().toStdString();
    EXPECT_EQ(changes.count(), 2) << "building, then ready";

    std::size_t total = 0;
    for (int n = SpokenFigures::Lowest; n <= SpokenFigures::Highest; ++n) {
        const SpokenFigures::Samples samples = figures.figure(n);
        ASSERT_NE(samples, nullptr) << n;
        ASSERT_FALSE(samples->empty()) << n;
        EXPECT_GT(std::abs(int(samples->front())), 32) << "figure " << n << " starts with its sound";
        total += samples->size() * 2;
    }
    EXPECT_EQ(figures.figure(101), nullptr);
    EXPECT_EQ(figures.figure(-1), nullptr);
    EXPECT_GE(figures.bytes(), total);
    EXPECT_LE(figures.bytes(), MostBytes);
    std::cout << language.toStdString() << ": " << figures.bytes() << " bytes for 101 figures at " << figures.rate()
              << " Hz\n";

    // Each figure is what espeak-ng's own program says for it in that voice, and
    // like no other of them.
    const std::vector<int> tried{0, 7, 72, 100};
    for (int n : tried) {
        unsigned rate = 0;
        const Samples said = espeakProgramSays(language, QString::number(n), rate);
        ASSERT_FALSE(said.empty()) << "espeak-ng -v " << GetParam() << " " << n;
        EXPECT_EQ(figures.rate(), rate);
        const double same = likeness(*figures.figure(n), said);
        EXPECT_GT(same, 0.5) << "figure " << n;
        for (int other : tried) {
            if (other != n) {
                EXPECT_LT(likeness(*figures.figure(other), said), same) << "figure " << other << " sounds like " << n;
            }
        }
    }

    // Asking again for the same language keeps what is made.
    const SpokenFigures::Samples kept = figures.figure(72);
    figures.build(language);
    EXPECT_EQ(figures.state(), SpokenFigures::State::Ready);
    EXPECT_EQ(figures.figure(72), kept);
}

// Latin, Cyrillic, Arabic and Greek script; the longest figures of those tried.
INSTANTIATE_TEST_SUITE_P(Languages, SpokenFiguresIn, ::testing::Values("en", "de", "fr", "ru", "ar", "el"));

TEST(SpokenFigures, ANewLanguageReplacesTheFiguresBeingMade)
{
    SpokenFigures figures;
    figures.build(QStringLiteral("de"));
    figures.build(QStringLiteral("en"));
    ASSERT_TRUE(waitUntilDone(figures));
    ASSERT_EQ(figures.state(), SpokenFigures::State::Ready);
    EXPECT_EQ(figures.language(), QStringLiteral("en"));
    unsigned rate = 0;
    const Samples english = espeakProgramSays(QStringLiteral("en"), QStringLiteral("72"), rate);
    const Samples german = espeakProgramSays(QStringLiteral("de"), QStringLiteral("72"), rate);
    EXPECT_GT(likeness(*figures.figure(72), english), 0.8);
    EXPECT_LT(likeness(*figures.figure(72), german), 0.5);
    // The German build's result, should it have been queued, is not taken later either.
    const SpokenFigures::Samples made = figures.figure(72);
    QTest::qWait(50);
    EXPECT_EQ(figures.figure(72), made);

    figures.clear();
    EXPECT_EQ(figures.state(), SpokenFigures::State::Empty);
    EXPECT_EQ(figures.figure(72), nullptr);
    EXPECT_EQ(figures.bytes(), 0u);
}

struct LogLine
{
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<LogLine> logged;
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logged.push_back({type, QString::fromLatin1(context.category), text});
}

TEST(SpokenFigures, NoVoiceForTheLanguageFailsWithOneLogLine)
{
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    SpokenFigures figures;
    figures.build(QStringLiteral("xx-nowhere"));
    const bool done = waitUntilDone(figures);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    EXPECT_EQ(figures.state(), SpokenFigures::State::Failed);
    EXPECT_TRUE(figures.error().contains(QStringLiteral("xx-nowhere"))) << figures.error().toStdString();
    EXPECT_EQ(figures.figure(0), nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, QtWarningMsg);
    EXPECT_EQ(logged[0].category, QStringLiteral("orbelon.voice"));
    EXPECT_TRUE(logged[0].text.contains(QStringLiteral("no voice for \"xx-nowhere\""))) << logged[0].text.toStdString();
    EXPECT_TRUE(logged[0].text.contains(QStringLiteral("Turkish"))) << logged[0].text.toStdString();
}

TEST(SpokenLanguages, TheOfferedLanguagesAreEspeakNgsVoices)
{
    const QSet<QString> voices = espeakProgramLanguages();
    ASSERT_GT(voices.size(), 12) << "espeak-ng --voices";
    for (const char *wanted : {"de", "el", "ar", "fa", "pl", "ru", "it", "nl", "es", "pt"})
        EXPECT_TRUE(voices.contains(QString::fromLatin1(wanted))) << wanted;

    const std::vector<SpokenLanguages::Language> offered = SpokenLanguages::available();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front().code, SpokenLanguages::BuiltIn) << "Turkish, the built-in clips, first";
    QSet<QString> codes;
    std::map<QString, QString> names;
    for (const SpokenLanguages::Language &l : offered) {
        EXPECT_FALSE(codes.contains(l.code)) << "offered twice: " << l.code.toStdString();
        codes.insert(l.code);
        names[l.code] = l.name;
    }
    EXPECT_EQ(codes, voices + QSet<QString>{SpokenLanguages::BuiltIn});

    // Named in their own language where Qt knows it, with the code beside.
    EXPECT_EQ(names[QStringLiteral("de")], QStringLiteral("Deutsch — de"));
    EXPECT_EQ(names[QStringLiteral("fr-fr")], QStringLiteral("Français — fr-fr"));
    EXPECT_EQ(names[QStringLiteral("ru")], QStringLiteral("Русский — ru"));
    EXPECT_EQ(names[QStringLiteral("el")], QStringLiteral("Ελληνικά — el"));
    EXPECT_EQ(names[QStringLiteral("en-gb")], QStringLiteral("British English — en-gb"));
    EXPECT_TRUE(names[SpokenLanguages::BuiltIn].startsWith(QStringLiteral("Türkçe")));
}

// What the readout asked the sound for: clip names, or samples from memory.
class SoundLog : public ISound
{
public:
    void play(const std::string &name) override { names.push_back(name); }
    void playSamples(std::shared_ptr<const std::vector<std::int16_t>> s, unsigned r) override
    {
        samples.push_back(std::move(s));
        rate = r;
    }
    std::vector<std::string> names;
    std::vector<std::shared_ptr<const std::vector<std::int16_t>>> samples;
    unsigned rate = 0;
};

// The readout on a clock the test moves by hand, reading 72.
struct Readout
{
    Readout()
        : voice(
            [](std::uint8_t &strength, std::uint8_t &quality) {
                strength = 72;
                quality = 40;
            },
            sound,
            [this](int delayMs, std::function<void()> step) {
                if (delayMs < 0) {
                    pending = {};
                    return;
                }
                dueMs = nowMs + delayMs;
                pending = std::move(step);
            })
    { }

    void advance(int ms)
    {
        const int until = nowMs + ms;
        while (pending && dueMs <= until) {
            nowMs = dueMs;
            std::exchange(pending, {})();
        }
        nowMs = until;
    }

    int nowMs = 0;
    int dueMs = 0;
    std::function<void()> pending;
    SoundLog sound;
    VoiceReadout voice;
};

TEST(VoiceReadoutLanguage, SpeaksTheMadeFigureOnceReadyAndSilentBefore)
{
    Readout r;
    r.voice.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(r.voice.language(), QStringLiteral("en"));
    // The figures reach the readout through the event loop: not yet.
    r.voice.tick();
    EXPECT_TRUE(r.sound.samples.empty());
    EXPECT_TRUE(r.sound.names.empty()) << "no Turkish clip while the figures are made";
    EXPECT_FALSE(r.voice.tickRunning());

    ASSERT_TRUE(waitUntilDone(r.voice.spokenFigures()));
    ASSERT_EQ(r.voice.spokenFigures().state(), SpokenFigures::State::Ready);
    r.voice.tick();
    ASSERT_EQ(r.sound.samples.size(), 1u);
    EXPECT_EQ(r.sound.samples[0], r.voice.spokenFigures().figure(72)) << "the figure in memory, not a copy";
    EXPECT_EQ(r.sound.rate, r.voice.spokenFigures().rate());
    EXPECT_TRUE(r.sound.names.empty());

    // The tick lasts while the figure is heard and a short gap after it; a tick
    // falling due meanwhile is dropped.
    const int lastsMs = r.voice.spokenFigures().durationMs(72) + VoiceReadout::SpokenGapMs;
    ASSERT_GT(lastsMs, VoiceReadout::SpokenGapMs);
    EXPECT_EQ(r.voice.spokenFigures().durationMs(72),
              int(r.voice.spokenFigures().figure(72)->size() * 1000 / r.voice.spokenFigures().rate()));
    EXPECT_TRUE(r.voice.tickRunning());
    r.advance(lastsMs - 1);
    r.voice.tick();
    EXPECT_EQ(r.sound.samples.size(), 1u);
    r.advance(1);
    EXPECT_FALSE(r.voice.tickRunning());
    r.voice.tick();
    EXPECT_EQ(r.sound.samples.size(), 2u);

    // The quality when chosen.
    r.advance(lastsMs);
    r.voice.setFigure(VoiceReadout::Figure::Quality);
    r.voice.tick();
    ASSERT_EQ(r.sound.samples.size(), 3u);
    EXPECT_EQ(r.sound.samples[2], r.voice.spokenFigures().figure(40));

    // Back to Turkish: the built-in clips, as before.
    r.advance(lastsMs);
    r.voice.setFigure(VoiceReadout::Figure::Strength);
    r.voice.setLanguage(QStringLiteral("tr"));
    EXPECT_EQ(r.voice.spokenFigures().state(), SpokenFigures::State::Empty);
    r.voice.tick();
    EXPECT_EQ(r.sound.names, (std::vector<std::string>{"YETMIS"}));
    EXPECT_EQ(r.sound.samples.size(), 3u);
}

TEST(VoiceReadoutLanguage, WithoutAVoiceTheTurkishClipsSpeak)
{
    Readout r;
    r.voice.setLanguage(QStringLiteral("xx-nowhere"));
    ASSERT_TRUE(waitUntilDone(r.voice.spokenFigures()));
    EXPECT_EQ(r.voice.spokenFigures().state(), SpokenFigures::State::Failed);
    r.voice.tick();
    r.advance(3000);
    EXPECT_EQ(r.sound.names, (std::vector<std::string>{"YETMIS", "IKI"}));
    EXPECT_TRUE(r.sound.samples.empty());
}

} // namespace
