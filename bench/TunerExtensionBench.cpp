// SPDX-License-Identifier: GPL-3.0-or-later
// What the Pointing window asks the tuner library on every refresh, on the
// simulated card: the strength (SkyAdapterTunerGet) and the reception block
// (OrbAdapterGetReception). Goal: well under 1 ms per pair.

#include "tuner/SkyDllApi.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>

namespace {

void TunerGetAndReceptionOnTheSimulatedCard(benchmark::State &state)
{
    void *library = dlopen(ORBELON_SIM_SKYDLL, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    const auto open = reinterpret_cast<TSkyOpen>(dlsym(library, "SkyOpen"));
    const auto getHandle = reinterpret_cast<TSkyAdapterGetHandle>(dlsym(library, "SkyAdapterGetHandle"));
    const auto tunerSet = reinterpret_cast<TSkyAdapterTunerSet>(dlsym(library, "SkyAdapterTunerSet"));
    const auto tunerGet = reinterpret_cast<TSkyAdapterTunerGet>(dlsym(library, "SkyAdapterTunerGet"));
    const auto reception = reinterpret_cast<TOrbAdapterGetReception>(dlsym(library, "OrbAdapterGetReception"));
    int32_t handle = 0;
    std::array<uint8_t, SKY_OPEN_AREA_SIZE> area{};
    TTunerParams params{};
    params.Frequency = 11362000;
    params.LOF = 9750000;
    params.SymbolRate = 27500;
    params.FEC = 3;
    params.LOFSwitch = 11700;
    if (!open || !getHandle || !tunerSet || !tunerGet || !reception || open(area.data()) != 0
        || getHandle(0, &handle) != 0 || tunerSet(handle, &params, sizeof params) != 0) {
        state.SkipWithError("the simulated card does not answer");
        dlclose(library);
        return;
    }

    for (auto _ : state) {
        TTunerParams readback{};
        OrbReception block{};
        block.size = sizeof block;
        benchmark::DoNotOptimize(tunerGet(handle, &readback, sizeof readback));
        benchmark::DoNotOptimize(reception(handle, &block, sizeof block));
        benchmark::DoNotOptimize(readback.SignalStrength + block.cnr_mdb);
    }
    dlclose(library);
}

} // namespace

BENCHMARK(TunerGetAndReceptionOnTheSimulatedCard)->Unit(benchmark::kMicrosecond);
