// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the work each timer tick does: repainting the two gauges and
// turning a value into words.
#include "readout/NumberWords.h"
#include "controls/GradientGauge.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

static void GaugeRepaint(benchmark::State &state)
{
    GradientGauge gauge;
    gauge.resize(433, 25);
    QImage image(433, 25, QImage::Format_RGB32);
    int position = 0;
    for (auto _ : state) {
        position = (position + 37) % 101;
        gauge.setPosition(position);
        gauge.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(GaugeRepaint);

static void NumberWords(benchmark::State &state)
{
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 256;
        benchmark::DoNotOptimize(turkishNumberWords(std::to_string(value)));
    }
}
BENCHMARK(NumberWords);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
