// libSkyDll.so for a DVB-S card on the Linux DVB API.

#include "DvbFrontend.h"
#include "ReceptionMonitor.h"
#include "TuneMapping.h"
#include "tuner/SkyDllApi.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxAdapters = 256;

// The only owner of every opened frontend. Its destruction, at SkyClose or
// when the library is unloaded, switches the LNB power off and closes.
struct Frontends
{
    std::array<std::unique_ptr<skydll::DvbFrontend>, kMaxAdapters> byAdapter;

    void closeAll()
    {
        for (auto &frontend : byAdapter)
            frontend.reset();
    }
    ~Frontends() { closeAll(); }
};

Frontends frontends;

// Handles are the adapter number plus one, so that 0 is never a valid handle.
skydll::DvbFrontend *frontendFor(int32_t handle)
{
    if (handle < 1 || handle > kMaxAdapters)
        return nullptr;
    return frontends.byAdapter[size_t(handle - 1)].get();
}

// The extension's blocks begin with their size and status words.
constexpr int32_t kMinExtensionBlock = 8;

template<typename Block>
void copyBlock(Block block, void *destination, int32_t size)
{
    const size_t filled = std::min<size_t>(size_t(size), sizeof block);
    block.size = uint32_t(filled);
    std::memcpy(destination, &block, filled);
}

bool validAdapter(int32_t adapter)
{
    return adapter >= 0 && adapter < kMaxAdapters;
}

} // namespace

extern "C" {

SKYDLL_API int32_t SkyOpen(void *)
{
    return 0;
}

SKYDLL_API int32_t SkyClose(void)
{
    frontends.closeAll();
    return 0;
}

SKYDLL_API int32_t SkyGetNumAvailAdapters(int32_t *count)
{
    int32_t found = 0;
    for (int adapter = 0; adapter < kMaxAdapters; ++adapter) {
        char path[64];
        std::snprintf(path, sizeof path, "/dev/dvb/adapter%d/frontend0", adapter);
        if (access(path, F_OK) == 0)
            ++found;
    }
    if (!count)
        return 1;
    *count = found;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetHandle(int32_t adapter, int32_t *handle)
{
    if (!validAdapter(adapter) || !handle)
        return 1;
    auto &slot = frontends.byAdapter[size_t(adapter)];
    if (!slot)
        slot = skydll::DvbFrontend::open(adapter);
    if (!slot)
        return 1;
    *handle = adapter + 1;
    return 0;
}

SKYDLL_API int32_t SkyAdapterGetName(int32_t adapter, uint8_t *name)
{
    if (!validAdapter(adapter) || !name || !frontends.byAdapter[size_t(adapter)])
        return 1;
    const std::string text = frontends.byAdapter[size_t(adapter)]->name();
    const size_t length = std::min<size_t>(text.size(), SKY_ADAPTER_NAME_SIZE - 1);
    std::memset(name, 0, SKY_ADAPTER_NAME_SIZE);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, text.data(), length);
    return 0;
}

SKYDLL_API int32_t SkyAdapterTunerSet(int32_t handle, TTunerParams *params, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !params || size < int32_t(sizeof(TTunerParams)))
        return 1;
    const auto settings = skydll::mapTuneRequest(*params);
    if (!settings || !frontend->tune(*settings))
        return 1;
    frontend->setLastRequest(*params);
    return 0;
}

SKYDLL_API int32_t SkyAdapterTunerGet(int32_t handle, TTunerParams *params, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !params || size < int32_t(sizeof(TTunerParams)))
        return 1;
    const skydll::DvbFrontend::Reading reading = frontend->read();
    TTunerParams state = frontend->lastRequest();
    std::memset(state.Reserved32, 0, sizeof state.Reserved32);
    std::memset(state.Reserved81, 0, sizeof state.Reserved81);
    state.SignalStrength = reading.strengthPercent;
    *params = state;
    return reading.valid ? 0 : 1;
}

SKYDLL_API int32_t SkyAdapterGetPerformInfo(int32_t handle, TPerformInfo *info, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !info || size < int32_t(sizeof(TPerformInfo)))
        return 1;
    const skydll::DvbFrontend::Reading reading = frontend->read();
    TPerformInfo measurement{};
    measurement.BER = reading.ber;
    *info = measurement;
    return reading.valid ? 0 : 1;
}

SKYDLL_API int32_t SkyAdapterGetStatus(int32_t handle, uint32_t *status)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !status)
        return 1;
    const skydll::DvbFrontend::Reading reading = frontend->read();
    *status = reading.status;
    return reading.valid ? 0 : 1;
}

SKYDLL_API int32_t SkyAdapterGetTunerInfo(int32_t handle, TTunerInfo *info, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !info || size < int32_t(sizeof(TTunerInfo)))
        return 1;
    *info = frontend->limits();
    return 0;
}

SKYDLL_API int32_t OrbAdapterGetReception(int32_t handle, OrbReception *reception, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !reception || size < kMinExtensionBlock)
        return 1;
    copyBlock(frontend->monitor().reception(), reception, size);
    return 0;
}

SKYDLL_API int32_t OrbAdapterGetNetwork(int32_t handle, OrbNetwork *network, int32_t size)
{
    skydll::DvbFrontend *frontend = frontendFor(handle);
    if (!frontend || !network || size < kMinExtensionBlock)
        return 1;
    copyBlock(frontend->monitor().network(), network, size);
    return 0;
}

} // extern "C"
