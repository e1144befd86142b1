#include "tuner/SkyStar2.h"

#include "platform/Module.h"

#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcSkyStar2, "orbelon.tuner")

namespace {

// The slots in the order the library's entry points are looked up.
struct EntryPoints
{
    TSkyOpen SkyOpen = nullptr;
    TSkyClose SkyClose = nullptr;
    TSkyAdapterGetHandle SkyAdapterGetHandle = nullptr;
    TSkyAdapterTunerSet SkyAdapterTunerSet = nullptr;
    TSkyAdapterTunerGet SkyAdapterTunerGet = nullptr;
    TSkyAdapterGetStatus SkyAdapterGetStatus = nullptr;
    TSkyAdapterGetTunerInfo SkyAdapterGetTunerInfo = nullptr;
    TSkyGetNumAvailAdapters SkyGetNumAvailAdapters = nullptr;
    TSkyAdapterGetPerformInfo SkyAdapterGetPerformInfo = nullptr;
    TSkyAdapterGetName SkyAdapterGetName = nullptr;
};

Module SkyDllHandle;
EntryPoints Sky;
std::array<std::uint8_t, SKY_OPEN_AREA_SIZE> SkyOpenArea{};
std::int32_t AdapterCount = 1;
std::int32_t AdapterHandleValue = 0;
std::array<std::uint8_t, RawAdapterNameSize> RawAdapterName{};
std::array<char, AdapterNameSize> AdapterNameField{};
TTunerParams TuneRequestBlock{};
TTunerParams TunerReadback{};
TPerformInfo PerformInfo{};

template <typename Function>
void resolve(Function &slot, const char *name)
{
    slot = SkyDllHandle.function<Function>(name);
}

// The entry points the program calls; the other three are only looked up.
const char *missingCalledEntryPoint()
{
    if (Sky.SkyOpen == nullptr)
        return "SkyOpen";
    if (Sky.SkyAdapterGetHandle == nullptr)
        return "SkyAdapterGetHandle";
    if (Sky.SkyAdapterTunerSet == nullptr)
        return "SkyAdapterTunerSet";
    if (Sky.SkyAdapterTunerGet == nullptr)
        return "SkyAdapterTunerGet";
    if (Sky.SkyGetNumAvailAdapters == nullptr)
        return "SkyGetNumAvailAdapters";
    if (Sky.SkyAdapterGetPerformInfo == nullptr)
        return "SkyAdapterGetPerformInfo";
    if (Sky.SkyAdapterGetName == nullptr)
        return "SkyAdapterGetName";
    return nullptr;
}

} // namespace

bool InitSkyStar2()
{
    Sky = {};
    SkyDllHandle.unload();
    SkyOpenArea.fill(0);
    AdapterCount = 1;
    AdapterHandleValue = 0;
    RawAdapterName.fill(0);
    AdapterNameField.fill('\0');
    TuneRequestBlock = {};
    TunerReadback = {};
    PerformInfo = {};

    if (!SkyDllHandle.load("libSkyDll.so"))
        return false;

    resolve(Sky.SkyOpen, "SkyOpen");
    resolve(Sky.SkyClose, "SkyClose");
    resolve(Sky.SkyAdapterGetHandle, "SkyAdapterGetHandle");
    resolve(Sky.SkyAdapterTunerSet, "SkyAdapterTunerSet");
    resolve(Sky.SkyAdapterTunerGet, "SkyAdapterTunerGet");
    resolve(Sky.SkyAdapterGetStatus, "SkyAdapterGetStatus");
    resolve(Sky.SkyAdapterGetTunerInfo, "SkyAdapterGetTunerInfo");
    resolve(Sky.SkyGetNumAvailAdapters, "SkyGetNumAvailAdapters");
    resolve(Sky.SkyAdapterGetPerformInfo, "SkyAdapterGetPerformInfo");
    resolve(Sky.SkyAdapterGetName, "SkyAdapterGetName");

    if (const char *missing = missingCalledEntryPoint()) {
        qCWarning(lcSkyStar2, "libSkyDll.so lacks the entry point %s; not using it.", missing);
        Sky = {};
        SkyDllHandle.unload();
        return false;
    }

    // The results of these four calls tell nothing the program uses.
    Sky.SkyOpen(SkyOpenArea.data());
    Sky.SkyGetNumAvailAdapters(&AdapterCount);
    Sky.SkyAdapterGetHandle(0, &AdapterHandleValue);
    Sky.SkyAdapterGetName(0, RawAdapterName.data());
    DecodeDvbTextToField(RawAdapterName, AdapterNameField);
    return true;
}

bool DoneSkyStar2()
{
    Sky = {};
    return SkyDllHandle.unload();
}

bool SkyStar2Bound()
{
    return SkyDllHandle.isLoaded() && Sky.SkyOpen != nullptr;
}

const std::array<char, AdapterNameSize> &AdapterName()
{
    return AdapterNameField;
}

std::string AdapterNameText()
{
    const auto end = std::find(AdapterNameField.begin(), AdapterNameField.end(), '\0');
    return std::string(AdapterNameField.begin(), end);
}

std::int32_t AdapterHandle()
{
    return AdapterHandleValue;
}

TTunerParams &TuneRequest()
{
    return TuneRequestBlock;
}

bool SetChannel(TTunerParams params)
{
    if (Sky.SkyAdapterTunerSet == nullptr)
        return true;
    const std::int32_t result = Sky.SkyAdapterTunerSet(AdapterHandleValue, &params, SKY_TUNER_PARAMS_SIZE);
    return result > 0;
}

void GetSignalInfo(std::uint8_t &strength, std::uint8_t &quality)
{
    strength = 0;
    quality = 0;
    if (Sky.SkyAdapterGetPerformInfo == nullptr || Sky.SkyAdapterTunerGet == nullptr)
        return;
    Sky.SkyAdapterGetPerformInfo(AdapterHandleValue, &PerformInfo, SKY_PERFORM_INFO_SIZE);
    Sky.SkyAdapterTunerGet(AdapterHandleValue, &TunerReadback, SKY_TUNER_PARAMS_SIZE);
    strength = TunerReadback.SignalStrength;
    quality = QualityFromBer(PerformInfo.BER);
}

std::uint8_t QualityFromBer(std::uint32_t ber)
{
    // r = ber / 10^9 compared with 10^-6, 10^-5 and 10^-4, in whole numbers so that
    // the thresholds themselves land exactly.
    if (ber < 1'000)
        return 75;
    if (ber < 10'000)
        return 50;
    if (ber < 100'000)
        return 25;
    return 0;
}
