#include "reception/TuneRequest.h"

#include "classic/Convert.h"

#include <cstdint>

TTunerParams tuneRequest(const TuneForm &form, const TTunerParams &last)
{
    TTunerParams request = last;
    request.Frequency = static_cast<std::uint32_t>(strToInt(form.frequency));
    request.Polarity = form.polarity == QLatin1String("V") ? 1 : 0;
    request.SymbolRate = strToInt(form.symbolRate);
    if (form.fecIndex >= 0 && form.fecIndex <= 5)
        request.FEC = form.fecIndex + 1;
    request.LOFSwitch = static_cast<std::uint32_t>(strToInt(form.lofSwitch));
    // Unsigned comparison and a wrapping 32-bit product, as the card expects.
    const bool lowBand = request.Frequency / 1000u < request.LOFSwitch;
    const QString &lof = lowBand ? form.lof1 : form.lof2;
    request.LOF = static_cast<std::int32_t>(static_cast<std::uint32_t>(strToInt(lof)) * 1000u);
    if (form.diseqcIndex >= 0 && form.diseqcIndex <= 6)
        request.DiSEqC = form.diseqcIndex;
    // Only scan-table entries carry the hint; the catalogue's leave it unspecified.
    request.DeliverySystem =
            form.transponder.endsWith(QLatin1String(",S2")) ? SKY_DELSYS_DVBS2 : SKY_DELSYS_UNSPECIFIED;
    return request;
}

std::optional<LnbPreset> lnbPreset(int index)
{
    if (index < 0 || index >= int(lnbPresets.size()))
        return std::nullopt;
    return lnbPresets[std::size_t(index)];
}
