// SPDX-License-Identifier: GPL-3.0-or-later
// From the tick's tuner reading to the first sample of the spoken clip at the
// sink: reads the simulated card as the signal tick does, plays the clip the
// reading names at once, and finds each clip's onset in a capture of the null
// sink's monitor. Prints the median and worst lag. Needs ORBELON_TEST_SINK (a
// PulseAudio null sink as ALSA "default") and the simulated card on the
// library search path.
// With a language code as argument (bench_reading_to_sound en), the figure is
// espeak-ng's in that language from the readout's cache, once the cache is
// ready (the time it took and its memory are printed too), played as the tick
// plays it.
#include "SinkCapture.h"
#include "platform/Sound.h"
#include "readout/NumberWords.h"
#include "readout/SpokenFigures.h"
#include "tuner/TunerLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString language = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    setenv("ORBELON_SIM_SIGNAL", "72,0", 1);
    TunerLibrary tuner;
    if (!tuner.bind()) {
        std::fprintf(stderr, "the simulated card is not on the library search path\n");
        return 1;
    }
    TTunerParams request{};
    request.Frequency = 10953000;
    request.LOF = 9750000;
    request.SymbolRate = 3600;
    if (!tuner.tune(request))
        return 1;

    SpokenFigures figures;
    if (!language.isEmpty()) {
        QElapsedTimer made;
        made.start();
        QEventLoop loop;
        QObject::connect(&figures, &SpokenFigures::stateChanged, &loop, [&loop](SpokenFigures::State state) {
            if (state != SpokenFigures::State::Building)
                loop.quit();
        });
        figures.build(language);
        if (figures.state() == SpokenFigures::State::Building)
            loop.exec();
        if (figures.state() != SpokenFigures::State::Ready) {
            std::fprintf(stderr, "no figures in \"%s\": %s\n", qPrintable(language), qPrintable(figures.error()));
            return 1;
        }
        std::printf("figures in \"%s\": ready in %lld ms (goal <= 10000: %s), %zu bytes (goal <= 8 MiB: %s)\n",
                    qPrintable(language), made.elapsed(), made.elapsed() <= 10000 ? "ok" : "OVER", figures.bytes(),
                    figures.bytes() <= 8u * 1024 * 1024 ? "ok" : "OVER");
    }

    Sound sound;
    SinkCapture capture;
    if (!capture.start()) {
        std::fprintf(stderr, "cannot record the sink (ORBELON_TEST_SINK)\n");
        return 1;
    }
    std::this_thread::sleep_for(500ms);
    std::vector<SinkCapture::Clock::time_point> readings;
    for (int i = 0; i < 9; ++i) {
        std::uint8_t strength = 0;
        std::uint8_t quality = 0;
        tuner.readSignal(strength, quality);
        readings.push_back(SinkCapture::Clock::now());
        if (language.isEmpty()) {
            const std::string words = turkishNumberWords(std::to_string(strength));
            sound.play(words.substr(0, words.find(' ')));
        } else {
            sound.playSamples(figures.figure(strength), figures.rate());
        }
        std::this_thread::sleep_until(readings.back() + 1200ms);
    }
    const std::vector<std::int16_t> heard = capture.stop();

    // A spoken figure starts with its first sample above espeak-ng's silence
    // (SpeechSynth cuts what is quieter before it); a soft first sound such as
    // the "s" of "seventy" would pass the clips' level only later.
    const int onsetLevel = language.isEmpty() ? 200 : 40;
    std::vector<double> lags;
    for (const auto when : readings) {
        auto from = std::size_t(std::max(0.0, capture.frameAt(when - 20ms)));
        while (from < heard.size() && std::abs(int(heard[from])) < onsetLevel)
            ++from;
        if (from >= heard.size()) {
            std::fprintf(stderr, "a clip was not heard\n");
            return 1;
        }
        lags.push_back(std::chrono::duration<double, std::milli>(capture.timeOf(double(from)) - when).count());
    }
    std::sort(lags.begin(), lags.end());
    const double median = lags[lags.size() / 2];
    std::printf("reading to first sample at the sink%s: median %.1f ms, worst %.1f ms over %zu readings "
                "(goal <= 30: %s)\n",
                language.isEmpty() ? "" : qPrintable(QStringLiteral(" (\"%1\", spoken figure)").arg(language)), median,
                lags.back(), lags.size(), lags.back() <= 30.0 ? "ok" : "OVER");
    return 0;
}
