// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ScanTables.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Loading Debian's satellite scan tables, as the program does at start-up.
static void BM_LoadDebianScanTables(benchmark::State &state)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        const ScanTables::Load load = ScanTables::load();
        entries = 0;
        for (const ScanTableSatellite &s : load.satellites)
            entries += static_cast<std::size_t>(s.entries().size());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LoadDebianScanTables)->Unit(benchmark::kMillisecond);

// The parser alone on one large table held in memory.
static void BM_ParseScanTable(benchmark::State &state)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = " + std::to_string(10700000 + i * 1000)
                + "\n\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n\tMODULATION = PSK/8\n"
                  "\tINNER_FEC = 3/4\n\tINVERSION = AUTO\n\n";
    for (auto _ : state) {
        const ScanTableParser::Result r = ScanTableParser::parse(text);
        benchmark::DoNotOptimize(r.channels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseScanTable)->Unit(benchmark::kMicrosecond);

namespace {

// text, then piece(0), piece(1) ... for as long as the whole stays within the
// largest file the loader accepts.
std::string upToTheLimit(std::string text, const std::function<std::string(int)> &piece)
{
    for (int i = 0;; ++i) {
        const std::string next = piece(i);
        if (text.size() + next.size() > static_cast<std::size_t>(ScanTables::kMaxFileSize))
            return text;
        text += next;
    }
}

std::string channel(int i, const std::string &extra = {})
{
    return "[C" + std::to_string(i) + "]\nDELIVERY_SYSTEM=DVBS\nFREQUENCY=" + std::to_string(10700000 + i)
           + "\nPOLARIZATION=VERTICAL\nSYMBOL_RATE=27500000\n" + extra;
}

std::string unusedKey(int i)
{
    return "K" + std::to_string(i) + "=1\n";
}

// Crafted tables as large as a table may be: 0, one section of distinct keys
// this program does not use; 1, half that, then sections of one such key each
// (a key set emptied bucket by bucket would walk the large one's buckets for
// every section after it); 2, distinct channels.
std::string largestTable(int shape)
{
    switch (shape) {
    case 0:
        return upToTheLimit(channel(0), unusedKey);
    case 1: {
        std::string half = channel(0);
        for (int i = 0; half.size() < static_cast<std::size_t>(ScanTables::kMaxFileSize / 2); ++i)
            half += unusedKey(i);
        return upToTheLimit(half, [](int i) { return channel(i + 1, "X=1\n"); });
    }
    default:
        return upToTheLimit({}, [](int i) { return channel(i); });
    }
}

} // namespace

// The parser alone on the largest tables it can be given.
static void BM_ParseLargestScanTable(benchmark::State &state)
{
    const std::string text = largestTable(static_cast<int>(state.range(0)));
    std::size_t channels = 0;
    for (auto _ : state) {
        const ScanTableParser::Result r = ScanTableParser::parse(text);
        if (!r.ok()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        channels = r.channels.size();
        benchmark::DoNotOptimize(r.channels.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["channels"] = static_cast<double>(channels);
}
BENCHMARK(BM_ParseLargestScanTable)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A file of the largest size of distinct channels, read as the program reads
// it: parsed, and each channel made an entry once.
static void BM_LoadLargestScanTable(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Crafted-42.0E"));
    const std::string text = largestTable(2);
    {
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly)
            || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            state.SkipWithError("cannot write the table");
            return;
        }
    }
    qsizetype entries = 0;
    for (auto _ : state) {
        QStringList problems;
        const std::optional<ScanTableSatellite> satellite = ScanTables::loadFile(path, problems);
        if (!satellite) {
            state.SkipWithError("the table was refused");
            return;
        }
        entries = satellite->entries().size();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LoadLargestScanTable)->Unit(benchmark::kMillisecond);
