// libSkyDll.so for the simulated card: no hardware, a dish sweeping across
// the satellite, or for tests the readings of ORBELON_SIM_SIGNAL.

#include "SimCard.h"
#include "tuner/SkyDllApi.h"

#include <algorithm>
#include <cstring>

namespace {

const char kName[] = "Orbelon simulated DVB-S card";

skydll::sim::SimCard card;

// The extension's blocks begin with their size and status words.
constexpr int32_t kMinExtensionBlock = 8;

template<typename Block>
void copyBlock(Block block, void *destination, int32_t size)
{
    const size_t filled = std::min<size_t>(size_t(size), sizeof block);
    block.size = uint32_t(filled);
    std::memcpy(destination, &block, filled);
}

} // namespace

extern "C" {

SKYDLL_API int32_t SkyOpen(void *)
{
    card.reset();
    return 0;
}

SKYDLL_API int32_t SkyClose(void)
{
    card.close();
    return 0;
}

SKYDLL_API int32_t SkyGetNumAvailAdapters(int32_t *count)
{
    if (!count)
        return 1;
    *count = 1;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetHandle(int32_t adapter, int32_t *handle)
{
    if (!handle || !card.openAdapter(adapter))
        return 1;
    *handle = skydll::sim::SimCard::kHandle;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetName(int32_t adapter, uint8_t *name)
{
    if (adapter != 0 || !name)
        return 1;
    static_assert(sizeof kName - 1 < SKY_ADAPTER_NAME_SIZE);
    std::memset(name, 0, SKY_ADAPTER_NAME_SIZE);
    name[0] = uint8_t(sizeof kName - 1);
    std::memcpy(name + 1, kName, sizeof kName - 1);
    return 0;
}

SKYDLL_API int32_t SkyAdapterTunerSet(int32_t handle, TTunerParams *params, int32_t size)
{
    if (!card.isHandle(handle) || !params || size < int32_t(sizeof(TTunerParams)))
        return 1;
    return card.tune(*params) ? 0 : 1;
}

SKYDLL_API int32_t SkyAdapterTunerGet(int32_t handle, TTunerParams *params, int32_t size)
{
    if (!card.isHandle(handle) || !params || size < int32_t(sizeof(TTunerParams)))
        return 1;
    TTunerParams state{};
    const TTunerParams &request = card.lastRequest();
    state.Frequency = request.Frequency;
    state.LOF = request.LOF;
    state.SymbolRate = request.SymbolRate;
    state.FEC = request.FEC;
    state.Polarity = request.Polarity;
    state.LOFSwitch = request.LOFSwitch;
    state.DiSEqC = request.DiSEqC;
    state.DeliverySystem = request.DeliverySystem;
    state.SignalStrength = card.readStrength();
    *params = state;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetPerformInfo(int32_t handle, TPerformInfo *info, int32_t size)
{
    if (!card.isHandle(handle) || !info || size < int32_t(sizeof(TPerformInfo)))
        return 1;
    TPerformInfo measurement{};
    measurement.BER = card.readBer();
    *info = measurement;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetStatus(int32_t handle, uint32_t *status)
{
    if (!card.isHandle(handle) || !status)
        return 1;
    *status = card.status();
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetTunerInfo(int32_t handle, TTunerInfo *info, int32_t size)
{
    if (!card.isHandle(handle) || !info || size < int32_t(sizeof(TTunerInfo)))
        return 1;
    *info = {skydll::sim::SimCard::kMinIntermediateKHz, skydll::sim::SimCard::kMaxIntermediateKHz,
             skydll::sim::SimCard::kMinSymbolRate, skydll::sim::SimCard::kMaxSymbolRate};
    return 0;
}

SKYDLL_API int32_t OrbAdapterGetReception(int32_t handle, OrbReception *reception, int32_t size)
{
    if (!card.isHandle(handle) || !reception || size < kMinExtensionBlock)
        return 1;
    copyBlock(card.reception(), reception, size);
    return 0;
}

SKYDLL_API int32_t OrbAdapterGetNetwork(int32_t handle, OrbNetwork *network, int32_t size)
{
    if (!card.isHandle(handle) || !network || size < kMinExtensionBlock)
        return 1;
    copyBlock(card.network(), network, size);
    return 0;
}

} // extern "C"
