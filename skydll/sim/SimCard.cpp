#include "SimCard.h"

#include "../dvb/TuneMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace skydll::sim {

void SimCard::reset()
{
    *this = SimCard();
    loadReadingsOnce();
}

void SimCard::loadReadingsOnce()
{
    if (readingsLoaded_)
        return;
    readingsLoaded_ = true;
    const char* text = std::getenv("ORBELON_SIM_SIGNAL");
    if (!text)
        return;
    readings_ = parseSignalSequence(text);
    if (!readings_)
        std::fprintf(stderr, "libSkyDll (simulated): ignoring ORBELON_SIM_SIGNAL=\"%s\", "
                             "expected strength,ber;strength,ber;...\n", text);
}

bool SimCard::openAdapter(int32_t adapter)
{
    if (adapter != 0)
        return false;
    opened_ = true;
    return true;
}

void SimCard::close()
{
    opened_ = false;
    tuned_ = false;
}

bool SimCard::tune(const TTunerParams& request)
{
    const auto intermediate = intermediateFrequencyKHz(request);
    const auto symbolRate = symbolRateInSymbols(request.SymbolRate);
    if (!intermediate || *intermediate < kMinIntermediateKHz || *intermediate > kMaxIntermediateKHz)
        return false;
    if (!symbolRate || *symbolRate < kMinSymbolRate || *symbolRate > kMaxSymbolRate)
        return false;
    tuned_ = true;
    tunedAt_ = std::chrono::steady_clock::now();
    lastRequest_ = request;
    return true;
}

double SimCard::sweepNow()
{
    const std::chrono::duration<double> sinceTune = std::chrono::steady_clock::now() - tunedAt_;
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    return sweepStrength(sinceTune.count(), noise(noise_));
}

uint8_t SimCard::readStrength()
{
    loadReadingsOnce();
    if (readings_) {
        const auto& readings = *readings_;
        return readings[std::min(strengthCursor_++, readings.size() - 1)].strength;
    }
    return tuned_ ? static_cast<uint8_t>(std::lround(sweepNow())) : 0;
}

uint32_t SimCard::readBer()
{
    loadReadingsOnce();
    if (readings_) {
        const auto& readings = *readings_;
        return readings[std::min(berCursor_++, readings.size() - 1)].ber;
    }
    return tuned_ ? berForStrength(sweepNow()) : SKY_BER_UNKNOWN;
}

uint32_t SimCard::status()
{
    constexpr uint32_t kLocked = SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER | SKY_STATUS_VITERBI
                                 | SKY_STATUS_SYNC | SKY_STATUS_LOCK;
    loadReadingsOnce();
    if (!tuned_)
        return 0;
    if (readings_)
        return kLocked;
    return sweepNow() >= kLockThreshold ? kLocked : SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER;
}

} // namespace skydll::sim
