// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimCard.h"

#include "skydll/common/Blocks.h"
#include "skydll/common/SignalScale.h"
#include "skydll/common/TuneMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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
    const char *text = std::getenv("ORBELON_SIM_SIGNAL");
    if (!text)
        return;
    readings_ = parseSignalSequence(text);
    if (!readings_)
        std::fprintf(stderr,
                     "libSkyDll (simulated): ignoring ORBELON_SIM_SIGNAL=\"%s\", "
                     "expected strength,ber;strength,ber;...\n",
                     text);
}

bool SimCard::openAdapter(int32_t adapter)
{
    if (adapter != kAdapter)
        return false;
    opened_ = true;
    return true;
}

void SimCard::close()
{
    opened_ = false;
    tuned_ = false;
}

bool SimCard::tune(const TTunerParams &request)
{
    // Read as the real card reads it, then held to the limits of a real tuner.
    const auto settings = mapTuneRequest(request);
    if (!settings)
        return false;
    if (settings->intermediateKHz < kMinIntermediateKHz || settings->intermediateKHz > kMaxIntermediateKHz)
        return false;
    if (settings->symbolRate < kMinSymbolRate || settings->symbolRate > kMaxSymbolRate)
        return false;
    tuned_ = true;
    lockedAt_.reset();
    tablesRead_ = false;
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
        const auto &readings = *readings_;
        return readings[std::min(strengthCursor_++, readings.size() - 1)].strength;
    }
    return tuned_ ? static_cast<uint8_t>(std::lround(sweepNow())) : 0;
}

uint32_t SimCard::readBer()
{
    loadReadingsOnce();
    if (readings_) {
        const auto &readings = *readings_;
        return readings[std::min(berCursor_++, readings.size() - 1)].ber;
    }
    return tuned_ ? berForStrength(sweepNow()) : SKY_BER_UNKNOWN;
}

uint32_t SimCard::status()
{
    constexpr uint32_t kLocked =
        SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER | SKY_STATUS_VITERBI | SKY_STATUS_SYNC | SKY_STATUS_LOCK;
    loadReadingsOnce();
    if (!tuned_)
        return 0;
    if (readings_)
        return kLocked;
    return sweepNow() >= kLockThreshold ? kLocked : SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER;
}

namespace {

constexpr uint32_t kLockedBits =
    SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER | SKY_STATUS_VITERBI | SKY_STATUS_SYNC | SKY_STATUS_LOCK;
constexpr uint32_t kCarrierBits = SKY_STATUS_SIGNAL | SKY_STATUS_CARRIER;

// 0 dB at no signal to 15 dB at full strength.
int32_t cnrForStrength(double percent)
{
    return int32_t(std::lround(std::clamp(percent, 0.0, 100.0) * 150.0));
}

constexpr char kNetworkName[] = "Orbelon test network";
constexpr int32_t kOrbitalPosition = 420;
constexpr const char *kServiceNames[] = {"Orbelon One", "Orbelon Two", "Orbelon Radio"};

} // namespace

SignalReading SimCard::currentReading()
{
    loadReadingsOnce();
    if (readings_) {
        const auto &readings = *readings_;
        const size_t handedOut = std::max(strengthCursor_, berCursor_);
        return readings[std::min(handedOut == 0 ? 0 : handedOut - 1, readings.size() - 1)];
    }
    const double strength = sweepNow();
    return {static_cast<uint8_t>(std::lround(strength)), berForStrength(strength)};
}

void SimCard::noteLock(bool locked)
{
    const auto now = std::chrono::steady_clock::now();
    if (lockedAt_ && now - *lockedAt_ >= kTablesAfterLock)
        tablesRead_ = true;
    if (locked && !lockedAt_) {
        lockedAt_ = now;
        tablesRead_ = false;
    } else if (!locked) {
        lockedAt_.reset();
    }
}

OrbReception SimCard::reception()
{
    OrbReception reception = unreportedReception();
    if (!tuned_)
        return reception;
    const SignalReading reading = currentReading();
    const bool locked = reading.strength >= kLockThreshold;
    noteLock(locked);
    reception.status = locked ? kLockedBits : kCarrierBits;
    // The real card's strength scale read backwards, so that this level and
    // the strength agree as they would there.
    reception.level_mdbm = milliDbmForPercent(reading.strength);
    reception.cnr_mdb = cnrForStrength(reading.strength);
    reception.strength = reading.strength;
    reception.ber = reading.ber;
    reception.ucb = locked ? 0 : ORB_NOT_REPORTED_U64;
    return reception;
}

OrbNetwork SimCard::network()
{
    OrbNetwork network = emptyNetwork(ORB_NETWORK_NOTHING);
    if (!tuned_)
        return network;
    noteLock(currentReading().strength >= kLockThreshold);
    if (!tablesRead_) {
        // Reading while locked; a lock lost before its tables came found nothing.
        if (lockedAt_)
            network.state = ORB_NETWORK_READING;
        return network;
    }
    network.state = ORB_NETWORK_COMPLETE;
    network.onid = 0x4F52;
    network.network_id = 0x4F52;
    network.tsid = 1;
    network.orbital_position = kOrbitalPosition;
    static_assert(sizeof kNetworkName <= sizeof network.network_name);
    std::memcpy(network.network_name, kNetworkName, sizeof kNetworkName);
    network.services = uint16_t(std::size(kServiceNames));
    for (size_t i = 0; i < std::size(kServiceNames); ++i)
        std::snprintf(network.service_names[i], sizeof network.service_names[i], "%s", kServiceNames[i]);
    return network;
}

} // namespace skydll::sim
