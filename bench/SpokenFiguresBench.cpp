// SPDX-License-Identifier: GPL-3.0-or-later
// The cache of the spoken readout in a language other than Turkish: the 101
// figures (and the two lock events) made by espeak-ng, from choosing the
// language to Ready, and the memory they take (counter "bytes"). The first run
// in the process also starts the engine, as the program's first choice does.
// Goals: ready within 10 s, at most 8 MB.
#include "readout/SpokenFigures.h"

#include <QEventLoop>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Latin, Cyrillic, Arabic and Greek script; German has the longest figures.
const QStringList BenchLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                                 QStringLiteral("ru"), QStringLiteral("ar"), QStringLiteral("el")};

// Builds the figures for the language and waits for them through the event loop, as the program gets them.
bool buildAndWait(SpokenFigures &figures, const QString &language)
{
    QEventLoop loop;
    QObject::connect(&figures, &SpokenFigures::stateChanged, &loop, [&loop](SpokenFigures::State state) {
        if (state != SpokenFigures::State::Building)
            loop.quit();
    });
    figures.build(language);
    if (figures.state() == SpokenFigures::State::Building)
        loop.exec();
    return figures.state() == SpokenFigures::State::Ready;
}

void report(benchmark::State &state, const SpokenFigures &figures, const QString &language)
{
    state.SetLabel(language.toStdString());
    state.counters["bytes"] =
        benchmark::Counter(double(figures.bytes()), benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    state.counters["rate_hz"] = double(figures.rate());
}

} // namespace

// Registered first, so that it is the process's first use of espeak-ng.
static void SpokenFiguresFirstChoice(benchmark::State &state)
{
    const QString language = BenchLanguages.front();
    SpokenFigures figures;
    for (auto _ : state) {
        if (!buildAndWait(figures, language)) {
            state.SkipWithError(figures.error().toStdString().c_str());
            return;
        }
    }
    report(state, figures, language);
}
BENCHMARK(SpokenFiguresFirstChoice)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void SpokenFiguresCache(benchmark::State &state)
{
    const QString language = BenchLanguages.at(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        SpokenFigures figures;
        if (!buildAndWait(figures, language)) {
            state.SkipWithError(figures.error().toStdString().c_str());
            return;
        }
        state.PauseTiming();
        bytes = figures.bytes();
        report(state, figures, language);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(SpokenFiguresCache)
    ->ArgName("language")
    ->DenseRange(0, int(BenchLanguages.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
