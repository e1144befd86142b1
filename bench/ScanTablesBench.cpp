#include "catalogue/ScanTables.h"

#include <benchmark/benchmark.h>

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
