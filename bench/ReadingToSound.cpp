// From the tick's tuner reading to the first sample of the spoken clip at the
// sink: reads the simulated card as the signal tick does, plays the clip the
// reading names at once, and finds each clip's onset in a capture of the null
// sink's monitor. Prints the median and worst lag. Needs ORBELON_TEST_SINK (a
// PulseAudio null sink as ALSA "default") and the simulated card on the
// library search path.
#include "SinkCapture.h"
#include "readout/NumberWords.h"
#include "platform/Sound.h"
#include "tuner/TunerLibrary.h"

#include <QCoreApplication>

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
        const std::string words = turkishNumberWords(std::to_string(strength));
        sound.play(words.substr(0, words.find(' ')));
        std::this_thread::sleep_until(readings.back() + 1200ms);
    }
    const std::vector<std::int16_t> heard = capture.stop();

    std::vector<double> lags;
    for (const auto when : readings) {
        auto from = std::size_t(std::max(0.0, capture.frameAt(when - 20ms)));
        while (from < heard.size() && std::abs(int(heard[from])) < 200)
            ++from;
        if (from >= heard.size()) {
            std::fprintf(stderr, "a clip was not heard\n");
            return 1;
        }
        lags.push_back(std::chrono::duration<double, std::milli>(capture.timeOf(double(from)) - when).count());
    }
    std::sort(lags.begin(), lags.end());
    const double median = lags[lags.size() / 2];
    std::printf("reading to first sample at the sink: median %.1f ms, worst %.1f ms over %zu readings "
                "(goal <= 30: %s)\n",
                median, lags.back(), lags.size(), lags.back() <= 30.0 ? "ok" : "OVER");
    return 0;
}
