#include "DvbFrontend.h"

#include "SignalScale.h"

#include <libdvbv5/dvb-fe.h>

#include <fcntl.h>
#include <libintl.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace skydll {

static_assert(kFec1_2 == FEC_1_2 && kFec2_3 == FEC_2_3 && kFec3_4 == FEC_3_4);
static_assert(kFec5_6 == FEC_5_6 && kFec7_8 == FEC_7_8 && kFecAuto == FEC_AUTO);
static_assert(SKY_STATUS_SIGNAL == FE_HAS_SIGNAL && SKY_STATUS_CARRIER == FE_HAS_CARRIER);
static_assert(SKY_STATUS_VITERBI == FE_HAS_VITERBI && SKY_STATUS_SYNC == FE_HAS_SYNC);
static_assert(SKY_STATUS_LOCK == FE_HAS_LOCK);

namespace {

// Settling time the DiSEqC bus needs between two signalling steps.
constexpr auto kSecStepGap = std::chrono::milliseconds(15);

void logFromLibdvbv5(int level, const char* format, ...)
{
    if (level > LOG_WARNING)
        return;
    // The LNB table is left unused on purpose, and libdvbv5 says so on every tune.
    static const char kNoLnb[] = "Need a LNBf to work";
    if (std::strcmp(format, kNoLnb) == 0 || std::strcmp(format, dgettext("libdvbv5", kNoLnb)) == 0)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "libSkyDll: %s\n", text);
}

bool canDoDvbS(const dvb_v5_fe_parms& parms)
{
    for (int i = 0; i < parms.num_systems && i < MAX_DELIVERY_SYSTEMS; ++i) {
        if (parms.systems[i] == SYS_DVBS)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<DvbFrontend> DvbFrontend::open(int adapter)
{
    // Checked first so that a missing card costs no device scan and no
    // complaint from libdvbv5 on standard output.
    char path[64];
    std::snprintf(path, sizeof path, "/dev/dvb/adapter%d/frontend0", adapter);
    if (access(path, F_OK) != 0)
        return nullptr;

    dvb_v5_fe_parms* parms = dvb_fe_open_flags(adapter, 0, 0, 0, logFromLibdvbv5, O_RDWR);
    if (!parms)
        return nullptr;
    if (!canDoDvbS(*parms)) {
        std::fprintf(stderr, "libSkyDll: %s is not a DVB-S frontend\n", path);
        dvb_fe_close(parms);
        return nullptr;
    }
    parms->lnb = nullptr;
    return std::unique_ptr<DvbFrontend>(new DvbFrontend(parms));
}

DvbFrontend::DvbFrontend(dvb_v5_fe_parms* parms)
    : parms_(parms)
{
}

DvbFrontend::~DvbFrontend()
{
    dvb_fe_sec_voltage(parms_, 0, 0);
    dvb_fe_close(parms_);
}

bool DvbFrontend::sendSecSteps(const TuneSettings& settings)
{
    // The tone stays off while the switch is addressed; it selects the band last.
    if (dvb_fe_sec_tone(parms_, SEC_TONE_OFF) != 0)
        return false;
    if (dvb_fe_sec_voltage(parms_, 1, settings.voltage18 ? 1 : 0) != 0)
        return false;
    std::this_thread::sleep_for(kSecStepGap);

    switch (settings.diseqc) {
    case DiseqcStep::None:
        break;
    case DiseqcStep::BurstA:
    case DiseqcStep::BurstB:
        if (dvb_fe_diseqc_burst(parms_, settings.diseqc == DiseqcStep::BurstB ? 1 : 0) != 0)
            return false;
        std::this_thread::sleep_for(kSecStepGap);
        break;
    case DiseqcStep::CommittedSwitch:
        if (dvb_fe_diseqc_cmd(parms_, unsigned(settings.committedSwitch.size()),
                              settings.committedSwitch.data()) != 0)
            return false;
        std::this_thread::sleep_for(kSecStepGap);
        break;
    }

    return dvb_fe_sec_tone(parms_, settings.highBand ? SEC_TONE_ON : SEC_TONE_OFF) == 0;
}

bool DvbFrontend::tune(const TuneSettings& settings)
{
    if (dvb_set_sys(parms_, SYS_DVBS) != 0)
        return false;
    if (!sendSecSteps(settings))
        return false;
    if (dvb_fe_store_parm(parms_, DTV_FREQUENCY, settings.intermediateKHz) != 0
        || dvb_fe_store_parm(parms_, DTV_SYMBOL_RATE, settings.symbolRate) != 0
        || dvb_fe_store_parm(parms_, DTV_INNER_FEC, settings.fec) != 0
        || dvb_fe_store_parm(parms_, DTV_INVERSION, INVERSION_AUTO) != 0)
        return false;
    return dvb_fe_set_parms(parms_) == 0;
}

DvbFrontend::Reading DvbFrontend::read()
{
    Reading reading;
    // libdvbv5 asks for the DVBv5 statistics and falls back to the legacy
    // calls by itself when the driver has none.
    if (dvb_fe_get_stats(parms_) != 0)
        return reading;
    reading.valid = true;

    uint32_t status = 0;
    if (dvb_fe_retrieve_stats(parms_, DTV_STATUS, &status) == 0)
        reading.status = status & 0x1f;

    if (const dtv_stats* strength = dvb_fe_retrieve_stats_layer(parms_, DTV_STAT_SIGNAL_STRENGTH, 0)) {
        if (strength->scale == FE_SCALE_RELATIVE)
            reading.strengthPercent = percentFromRelative(strength->uvalue);
        else if (strength->scale == FE_SCALE_DECIBEL)
            reading.strengthPercent = percentFromMilliDbm(strength->svalue);
    }

    if (reading.status & FE_HAS_LOCK) {
        fecap_scale_params scale = FE_SCALE_NOT_AVAILABLE;
        const float rate = dvb_fe_retrieve_ber(parms_, 0, &scale);
        if (scale == FE_SCALE_COUNTER) {
            // Post-inner-FEC error and bit counter deltas.
            reading.ber = errorsPerBillion(rate);
        } else if (scale == FE_SCALE_RELATIVE) {
            // Legacy FE_READ_BER has no defined unit; read it in libdvbv5's own
            // DVBv3 compatibility scale, errors per 10^7 bits.
            reading.ber = errorsPerBillion(double(rate) * 1e-7);
        }
    }
    return reading;
}

std::string DvbFrontend::name() const
{
    std::string text;
    for (const char c : parms_->info.name) {
        if (c == '\0')
            break;
        // Plain ASCII only: the program reads the name as DVB text, where
        // bytes below 0x20 switch tables and 0x80..0x9F are dropped.
        text += (c >= 0x20 && c <= 0x7e) ? c : '?';
    }
    return text;
}

TTunerInfo DvbFrontend::limits() const
{
    TTunerInfo info{};
    info.FrequencyMin = parms_->info.frequency_min;
    info.FrequencyMax = parms_->info.frequency_max;
    info.SymbolRateMin = parms_->info.symbol_rate_min;
    info.SymbolRateMax = parms_->info.symbol_rate_max;
    return info;
}

} // namespace skydll
