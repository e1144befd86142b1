// The real-card libSkyDll.so and libdvbv5, unmodified, against the fake
// frontend shim that plays the kernel's part for /dev/dvb/adapter0/frontend0.

#include "FakeFrontend.h"
#include "SkyDllLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Read by the leak checker of sanitizer builds: libdvbv5 1.22 leaks the device
// path when FE_GET_INFO fails while it opens a frontend (dvb_fe_open_fname
// returns without freeing it).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:dvb_fe_open_flags\n";
}

namespace {

constexpr uint32_t kBerUnknown = 0xFFFFFFFFu;
constexpr uint32_t kLocked = FE_HAS_SIGNAL | FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK;

TTunerParams request(uint32_t frequency, int32_t lof, int32_t symbolRate, int32_t fec, int32_t polarity,
                     uint32_t lofSwitch, int32_t diseqc)
{
    TTunerParams params{};
    params.Frequency = frequency;
    params.LOF = lof;
    params.SymbolRate = symbolRate;
    params.FEC = fec;
    params.Polarity = polarity;
    params.LOFSwitch = lofSwitch;
    params.DiSEqC = diseqc;
    return params;
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class DvbLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using Entry = const FakeFeControl *(*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "fakefe_control"));
        ASSERT_NE(entry, nullptr) << "the fake frontend shim is not preloaded: run through ctest, "
                                     "or with LD_PRELOAD=" FAKE_FRONTEND_SHIM;
        fe = entry();
        fe->reset();
        // Held for the whole run, so that a leak report from inside libdvbv5
        // still names its functions after our library is unloaded.
        static void *const libdvbv5 = dlopen("libdvbv5.so.0", RTLD_NOW | RTLD_LOCAL);
        (void)libdvbv5;
        const std::string error = library.load(ORBELON_DVB_SKYDLL);
        ASSERT_TRUE(error.empty()) << error;
    }

    void TearDown() override { library.unload(); }


    std::vector<FakeFeEvent> events(size_t from = 0) const
    {
        std::vector<FakeFeEvent> result;
        FakeFeEvent event;
        for (size_t i = from; fe->event(i, &event); ++i)
            result.push_back(event);
        return result;
    }

    // What the LNB, the switch and the demodulator saw: tone, voltage, DiSEqC,
    // "TUNE" for a tuning command, and "close".
    std::vector<std::string> steps(size_t from = 0) const
    {
        std::vector<std::string> result;
        for (const FakeFeEvent &event : events(from)) {
            const std::string text = event.text;
            std::string step;
            if (startsWith(text, "FE_SET_TONE") || startsWith(text, "FE_SET_VOLTAGE") || startsWith(text, "FE_DISEQC"))
                step = text;
            else if (startsWith(text, "FE_SET_PROPERTY") && text.find(" TUNE") != std::string::npos)
                step = "TUNE";
            else if (text == "close")
                step = text;
            else
                continue;
            result.push_back(event.error ? step + " (failed)" : step);
        }
        return result;
    }

    // A property of the last tuning command sent, accepted or not.
    std::optional<uint32_t> sentProperty(const char *name) const
    {
        std::optional<uint32_t> value;
        const std::string key = std::string(" ") + name + "=";
        for (const FakeFeEvent &event : events()) {
            const std::string text = event.text;
            if (!startsWith(text, "FE_SET_PROPERTY") || text.find(" TUNE") == std::string::npos)
                continue;
            const size_t at = text.find(key);
            value = at == std::string::npos ? std::nullopt
                                            : std::optional<uint32_t>(std::stoul(text.substr(at + key.size())));
        }
        return value;
    }

    size_t mark() const { return fe->eventCount(); }

    int opensAttempted() const
    {
        int count = 0;
        for (const FakeFeEvent &event : events())
            count += startsWith(event.text, "open");
        return count;
    }

    uint8_t strength(int32_t handle, int32_t *result = nullptr)
    {
        TTunerParams readback{};
        std::memset(&readback, 0xAA, sizeof readback);
        const int32_t rc = library.SkyAdapterTunerGet(handle, &readback, sizeof readback);
        if (result)
            *result = rc;
        return readback.SignalStrength;
    }

    uint32_t ber(int32_t handle, int32_t *result = nullptr)
    {
        TPerformInfo info{};
        info.BER = 12345;
        const int32_t rc = library.SkyAdapterGetPerformInfo(handle, &info, sizeof info);
        if (result)
            *result = rc;
        return info.BER;
    }

    const FakeFeControl *fe = nullptr;
    SkyDllLibrary library;
};

// ---- the tuning request as the frontend receives it ----

struct TuneCase {
    const char *name;
    TTunerParams params;
    uint32_t intermediateKHz;
    std::vector<std::string> steps;
};

// Test names and failure messages show the case name, not the bytes.
void PrintTo(const TuneCase &c, std::ostream *os) { *os << c.name; }

class DvbTuneMapping : public DvbLibraryTest, public ::testing::WithParamInterface<TuneCase>
{
};

TEST_P(DvbTuneMapping, SendsVoltageToneAndIntermediateFrequency)
{
    const TuneCase &c = GetParam();
    const int32_t handle = library.openAdapter0();
    const size_t from = mark();

    ASSERT_EQ(library.tune(handle, c.params), 0);

    EXPECT_THAT(steps(from), ElementsAreArray(c.steps));
    const FakeFeTune tuned = fe->lastTune();
    EXPECT_EQ(tuned.count, 1);
    EXPECT_EQ(tuned.frequency, c.intermediateKHz);
    EXPECT_EQ(tuned.symbolRate, 27500000u);
    EXPECT_EQ(tuned.innerFec, uint32_t(FEC_3_4));
    EXPECT_EQ(tuned.inversion, uint32_t(INVERSION_AUTO));
    EXPECT_EQ(tuned.deliverySystem, uint32_t(SYS_DVBS));
}

const std::vector<std::string> kLowH = {"FE_SET_TONE OFF", "FE_SET_VOLTAGE 18", "FE_SET_TONE OFF", "TUNE"};
const std::vector<std::string> kLowV = {"FE_SET_TONE OFF", "FE_SET_VOLTAGE 13", "FE_SET_TONE OFF", "TUNE"};
const std::vector<std::string> kHighH = {"FE_SET_TONE OFF", "FE_SET_VOLTAGE 18", "FE_SET_TONE ON", "TUNE"};
const std::vector<std::string> kHighV = {"FE_SET_TONE OFF", "FE_SET_VOLTAGE 13", "FE_SET_TONE ON", "TUNE"};

INSTANTIATE_TEST_SUITE_P(
    Bands, DvbTuneMapping,
    ::testing::Values(
        TuneCase{"KuLowHorizontal", request(10953000, 9750000, 27500, 3, 0, 11700, 0), 1203000, kLowH},
        TuneCase{"KuLowVertical", request(11096000, 9750000, 27500, 3, 1, 11700, 0), 1346000, kLowV},
        TuneCase{"KuHighHorizontal", request(12188000, 10600000, 27500, 3, 0, 11700, 0), 1588000, kHighH},
        TuneCase{"KuHighVertical", request(11747000, 10600000, 27500, 3, 1, 11700, 0), 1147000, kHighV},
        TuneCase{"SwitchEdgeIsHighBand", request(11700000, 10600000, 27500, 3, 0, 11700, 0), 1100000, kHighH},
        TuneCase{"OneKhzBelowSwitchIsLowBand", request(11699999, 9750000, 27500, 3, 0, 11700, 0), 1949999, kLowH},
        TuneCase{"CBandNoWrap", request(3786000, 5150000, 27500, 3, 0, 0, 0), 1364000, kLowH},
        TuneCase{"CBandVertical", request(3786000, 5150000, 27500, 3, 1, 0, 0), 1364000, kLowV},
        TuneCase{"CircularPreset", request(12284000, 10750000, 27500, 3, 1, 11700, 0), 1534000, kHighV},
        TuneCase{"OtherPolarityValuesAreHorizontal", request(10953000, 9750000, 27500, 3, 7, 11700, 0), 1203000, kLowH}),
    [](const auto &info) { return std::string(info.param.name); });

struct DiseqcCase {
    const char *name;
    int32_t diseqc;
    int32_t polarity;
    bool highBand;
    const char *switchStep; // nullptr: no DiSEqC step
};

// Test names and failure messages show the case name, not the bytes.
void PrintTo(const DiseqcCase &c, std::ostream *os) { *os << c.name; }

class DvbDiseqc : public DvbLibraryTest, public ::testing::WithParamInterface<DiseqcCase>
{
};

TEST_P(DvbDiseqc, SendsBurstOrCommittedSwitchBetweenVoltageAndTone)
{
    const DiseqcCase &c = GetParam();
    const int32_t handle = library.openAdapter0();
    const size_t from = mark();
    const TTunerParams params = c.highBand ? request(12188000, 10600000, 27500, 3, c.polarity, 11700, c.diseqc)
                                           : request(10953000, 9750000, 27500, 3, c.polarity, 11700, c.diseqc);

    ASSERT_EQ(library.tune(handle, params), 0);

    std::vector<std::string> expected = {"FE_SET_TONE OFF", c.polarity == 1 ? "FE_SET_VOLTAGE 13" : "FE_SET_VOLTAGE 18"};
    if (c.switchStep)
        expected.push_back(c.switchStep);
    expected.push_back(c.highBand ? "FE_SET_TONE ON" : "FE_SET_TONE OFF");
    expected.push_back("TUNE");
    EXPECT_THAT(steps(from), ElementsAreArray(expected));

    // At least 15 ms from the voltage to the next signalling step and from the
    // DiSEqC message to the tone.
    std::vector<FakeFeEvent> signalling;
    for (const FakeFeEvent &event : events(from)) {
        const std::string text = event.text;
        if (startsWith(text, "FE_SET_VOLTAGE") || startsWith(text, "FE_DISEQC") || startsWith(text, "FE_SET_TONE"))
            signalling.push_back(event);
    }
    ASSERT_EQ(signalling.size(), c.switchStep ? 4u : 3u);
    for (size_t i = 2; i < signalling.size(); ++i)
        EXPECT_GE(signalling[i].timeNs - signalling[i - 1].timeNs, 15000000u) << signalling[i].text;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, DvbDiseqc,
    ::testing::Values(
        DiseqcCase{"NoneHighH", 0, 0, true, nullptr},
        DiseqcCase{"SimpleAHighH", 1, 0, true, "FE_DISEQC_SEND_BURST A"},
        DiseqcCase{"SimpleBLowV", 2, 1, false, "FE_DISEQC_SEND_BURST B"},
        DiseqcCase{"PosAOptAHighH", 3, 0, true, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F3"},
        DiseqcCase{"PosBOptAHighH", 4, 0, true, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F7"},
        DiseqcCase{"PosAOptBHighH", 5, 0, true, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 FB"},
        DiseqcCase{"PosBOptBHighH", 6, 0, true, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 FF"},
        DiseqcCase{"PosAOptALowV", 3, 1, false, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F0"},
        DiseqcCase{"PosBOptALowV", 4, 1, false, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F4"},
        DiseqcCase{"PosAOptBLowV", 5, 1, false, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F8"},
        DiseqcCase{"PosBOptBLowV", 6, 1, false, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 FC"},
        DiseqcCase{"PosBOptAHighV", 4, 1, true, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 F5"},
        DiseqcCase{"PosAOptBLowH", 5, 0, false, "FE_DISEQC_SEND_MASTER_CMD E0 10 38 FA"},
        DiseqcCase{"OutOfRangeIsNone", 7, 0, true, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct SymbolRateCase {
    const char *name;
    int32_t entered;
    uint32_t sent;
    int32_t result; // the fake kernel refuses rates outside 1..45 MS/s
};

// Test names and failure messages show the case name, not the bytes.
void PrintTo(const SymbolRateCase &c, std::ostream *os) { *os << c.name; }

class DvbSymbolRate : public DvbLibraryTest, public ::testing::WithParamInterface<SymbolRateCase>
{
};

TEST_P(DvbSymbolRate, ThousandsBelowOneMillion)
{
    const SymbolRateCase &c = GetParam();
    const int32_t handle = library.openAdapter0();
    EXPECT_EQ(library.tune(handle, request(10953000, 9750000, c.entered, 3, 0, 11700, 0)), c.result);
    EXPECT_EQ(sentProperty("SYMBOL_RATE"), std::optional<uint32_t>(c.sent));
}

INSTANTIATE_TEST_SUITE_P(
    Units, DvbSymbolRate,
    ::testing::Values(SymbolRateCase{"Thousands", 27500, 27500000, 0},
                      SymbolRateCase{"Symbols", 27500000, 27500000, 0},
                      SymbolRateCase{"OneThousand", 1000, 1000000, 0},
                      SymbolRateCase{"OneMillionIsSymbols", 1000000, 1000000, 0},
                      SymbolRateCase{"JustBelowOneMillionIsThousands", 999999, 999999000, 1},
                      SymbolRateCase{"TooLowForTheFrontend", 999, 999000, 1},
                      SymbolRateCase{"FortyFiveThousand", 45000, 45000000, 0}),
    [](const auto &info) { return std::string(info.param.name); });

class DvbFec : public DvbLibraryTest, public ::testing::WithParamInterface<std::pair<int32_t, uint32_t>>
{
};

TEST_P(DvbFec, MapsToCodeRate)
{
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, GetParam().first, 0, 11700, 0)), 0);
    EXPECT_EQ(fe->lastTune().innerFec, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Rates, DvbFec,
                         ::testing::Values(std::pair<int32_t, uint32_t>{1, FEC_1_2}, std::pair<int32_t, uint32_t>{2, FEC_2_3},
                                           std::pair<int32_t, uint32_t>{3, FEC_3_4}, std::pair<int32_t, uint32_t>{4, FEC_5_6},
                                           std::pair<int32_t, uint32_t>{5, FEC_7_8}, std::pair<int32_t, uint32_t>{6, FEC_AUTO},
                                           std::pair<int32_t, uint32_t>{0, FEC_AUTO}, std::pair<int32_t, uint32_t>{7, FEC_AUTO}),
                         [](const auto &info) { return "Fec" + std::to_string(info.param.first); });

TEST_F(DvbLibraryTest, UnrepresentableRequestSendsNothing)
{
    const int32_t handle = library.openAdapter0();
    const size_t from = mark();
    EXPECT_EQ(library.tune(handle, request(10953000, 9750000, -27500, 3, 0, 11700, 0)), 1);
    EXPECT_EQ(library.tune(handle, request(4294967295u, INT32_MIN, 27500, 3, 0, 11700, 0)), 1);
    EXPECT_TRUE(steps(from).empty());
}

TEST_F(DvbLibraryTest, IntermediateFrequencyOutsideTheFrontendRangeFails)
{
    const int32_t handle = library.openAdapter0();
    // The circular preset below the switch: LOF 0 leaves the downlink frequency itself.
    EXPECT_EQ(library.tune(handle, request(11000000, 0, 27500, 3, 0, 11700, 0)), 1);
    EXPECT_EQ(sentProperty("FREQUENCY"), std::optional<uint32_t>(11000000));
    EXPECT_EQ(fe->lastTune().count, 0);
}

// ---- statistics ----

struct StrengthCase {
    const char *name;
    int scale;
    int64_t value;
    uint8_t percent;
};

// Test names and failure messages show the case name, not the bytes.
void PrintTo(const StrengthCase &c, std::ostream *os) { *os << c.name; }

class DvbStrength : public DvbLibraryTest, public ::testing::WithParamInterface<StrengthCase>
{
};

TEST_P(DvbStrength, ScaledToPercent)
{
    const StrengthCase &c = GetParam();
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    fe->setStatus(kLocked);
    fe->setStrength(c.scale, c.value);
    int32_t rc = -1;
    EXPECT_EQ(strength(handle, &rc), c.percent);
    EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DvbStrength,
    ::testing::Values(StrengthCase{"RelativeFull", FE_SCALE_RELATIVE, 65535, 100},
                      StrengthCase{"RelativeHalf", FE_SCALE_RELATIVE, 32768, 50},
                      StrengthCase{"RelativeZero", FE_SCALE_RELATIVE, 0, 0},
                      StrengthCase{"RelativeSmallRoundsUp", FE_SCALE_RELATIVE, 655, 1},
                      StrengthCase{"DbmMinus65", FE_SCALE_DECIBEL, -65000, 13},
                      StrengthCase{"DbmMinus25", FE_SCALE_DECIBEL, -25000, 88},
                      StrengthCase{"DbmMinus45", FE_SCALE_DECIBEL, -45000, 50},
                      StrengthCase{"DbmFarBelowClampsToZero", FE_SCALE_DECIBEL, -100000, 0},
                      StrengthCase{"DbmFarAboveClampsToHundred", FE_SCALE_DECIBEL, 0, 100},
                      StrengthCase{"NotAvailable", FE_SCALE_NOT_AVAILABLE, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DvbLibraryTest, BerFromPostFecCounterDeltas)
{
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    fe->setStatus(kLocked);

    fe->setPostBitCounters(1, 100, 1000000000);
    EXPECT_EQ(ber(handle), 100u); // 10^-7
    fe->setPostBitCounters(1, 1100, 2000000000);
    EXPECT_EQ(ber(handle), 1000u); // 1000 errors in the last 10^9 bits
    EXPECT_EQ(ber(handle), 1000u); // counters not moved: the last figure stays
    fe->setPostBitCounters(1, 11100, 3000000000);
    EXPECT_EQ(ber(handle), 10000u);
    fe->setPostBitCounters(1, 11100, 4000000000);
    EXPECT_EQ(ber(handle), 0u);
}

TEST_F(DvbLibraryTest, BerUnknownWithoutLockOrFigure)
{
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);

    fe->setStatus(FE_HAS_SIGNAL | FE_HAS_CARRIER);
    fe->setStrength(FE_SCALE_RELATIVE, 32768);
    fe->setPostBitCounters(1, 0, 1000000000);
    int32_t rc = -1;
    EXPECT_EQ(ber(handle, &rc), kBerUnknown);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(strength(handle), 50) << "strength is measured without lock";

    fe->setStatus(kLocked);
    fe->setPostBitCounters(0, 0, 0);
    EXPECT_EQ(ber(handle), kBerUnknown);
}

TEST_F(DvbLibraryTest, LegacyCallsWhenTheDriverHasNoV5Statistics)
{
    fe->setV5Stats(0);
    fe->setLegacy(1, 10, 1, 32768);
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    fe->setStatus(kLocked);

    EXPECT_EQ(strength(handle), 50);
    EXPECT_EQ(ber(handle), 1000u); // FE_READ_BER read as errors per 10^7 bits
    bool legacyBer = false;
    for (const FakeFeEvent &event : events())
        legacyBer = legacyBer || std::string(event.text) == "FE_READ_BER";
    EXPECT_TRUE(legacyBer);

    fe->setLegacy(0, 0, 1, 65535);
    EXPECT_EQ(ber(handle), kBerUnknown);
    EXPECT_EQ(strength(handle), 100);
}

TEST_F(DvbLibraryTest, V5StatisticsAreUsedWithoutLegacyCalls)
{
    fe->setLegacy(1, 999, 1, 1);
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    fe->setStatus(kLocked);
    fe->setStrength(FE_SCALE_RELATIVE, 65535);
    fe->setPostBitCounters(1, 0, 1000000000);

    EXPECT_EQ(strength(handle), 100);
    EXPECT_EQ(ber(handle), 0u);
    for (const FakeFeEvent &event : events())
        EXPECT_FALSE(startsWith(event.text, "FE_READ_BER") || startsWith(event.text, "FE_READ_SIGNAL_STRENGTH")) << event.text;
}

TEST_F(DvbLibraryTest, FailingStatusReadGivesNoFigure)
{
    const int32_t handle = library.openAdapter0();
    fe->setStatus(kLocked);
    fe->setStrength(FE_SCALE_RELATIVE, 65535);
    fe->setPostBitCounters(1, 0, 1000000000);
    fe->failIoctl(FE_READ_STATUS, EIO);

    int32_t rc = 0;
    EXPECT_EQ(strength(handle, &rc), 0);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(ber(handle, &rc), kBerUnknown);
    EXPECT_EQ(rc, 1);
    uint32_t status = 77;
    EXPECT_EQ(library.SkyAdapterGetStatus(handle, &status), 1);
}

TEST_F(DvbLibraryTest, StatusAndTunerInfo)
{
    const int32_t handle = library.openAdapter0();
    uint32_t status = 0;
    fe->setStatus(kLocked | FE_TIMEDOUT);
    EXPECT_EQ(library.SkyAdapterGetStatus(handle, &status), 0);
    EXPECT_EQ(status, kLocked);
    fe->setStatus(FE_HAS_SIGNAL);
    EXPECT_EQ(library.SkyAdapterGetStatus(handle, &status), 0);
    EXPECT_EQ(status, uint32_t(FE_HAS_SIGNAL));

    TTunerInfo info{};
    EXPECT_EQ(library.SkyAdapterGetTunerInfo(handle, &info, sizeof info), 0);
    EXPECT_EQ(info.FrequencyMin, 950000u);
    EXPECT_EQ(info.FrequencyMax, 2150000u);
    EXPECT_EQ(info.SymbolRateMin, 1000000u);
    EXPECT_EQ(info.SymbolRateMax, 45000000u);
}

TEST_F(DvbLibraryTest, TunerGetReportsTheLastRequestAndStrength)
{
    const int32_t handle = library.openAdapter0();
    const TTunerParams sent = request(12188000, 10600000, 27500, 3, 1, 11700, 4);
    ASSERT_EQ(library.tune(handle, sent), 0);
    fe->setStrength(FE_SCALE_RELATIVE, 32768);

    TTunerParams readback;
    std::memset(&readback, 0xAA, sizeof readback);
    ASSERT_EQ(library.SkyAdapterTunerGet(handle, &readback, sizeof readback), 0);
    TTunerParams expected = sent;
    expected.SignalStrength = 50;
    EXPECT_EQ(std::memcmp(&readback, &expected, sizeof expected), 0);
}

// ---- the device ----

TEST_F(DvbLibraryTest, AdapterNameIsCountPrefixedAscii)
{
    const int32_t handle = library.openAdapter0();
    (void)handle;
    std::array<uint8_t, SKY_ADAPTER_NAME_SIZE> name;
    name.fill(0xEE);
    ASSERT_EQ(library.SkyAdapterGetName(0, name.data()), 0);
    const std::string expected = "Fake DVB-S2 frontend";
    EXPECT_EQ(name[0], expected.size());
    EXPECT_EQ(std::string(name.begin() + 1, name.begin() + 1 + name[0]), expected);
    for (size_t i = 1 + expected.size(); i < name.size(); ++i)
        EXPECT_EQ(name[i], 0) << i;
}

TEST_F(DvbLibraryTest, AdapterNameIsCutAndCleaned)
{
    dvb_frontend_info info{};
    info.type = FE_QPSK;
    info.frequency_min = 950000;
    info.frequency_max = 2150000;
    std::string raw = "ST\x01V\xE9" "0299 ";
    raw.append(60, 'x');
    std::memcpy(info.name, raw.data(), raw.size());
    fe->setInfo(&info);
    library.openAdapter0();

    std::array<uint8_t, SKY_ADAPTER_NAME_SIZE> name{};
    ASSERT_EQ(library.SkyAdapterGetName(0, name.data()), 0);
    EXPECT_EQ(name[0], 39);
    const std::string text(name.begin() + 1, name.end());
    EXPECT_EQ(text, "ST?V?0299 " + std::string(29, 'x'));
}

TEST_F(DvbLibraryTest, NoDevice)
{
    fe->setPresent(0);
    std::array<uint8_t, SKY_OPEN_AREA_SIZE> area{};
    EXPECT_EQ(library.SkyOpen(area.data()), 0);
    int32_t count = 1;
    EXPECT_EQ(library.SkyGetNumAvailAdapters(&count), 0);
    EXPECT_EQ(count, 0);
    int32_t handle = 77;
    EXPECT_EQ(library.SkyAdapterGetHandle(0, &handle), 1);
    EXPECT_EQ(handle, 77);
    std::array<uint8_t, SKY_ADAPTER_NAME_SIZE> name{};
    EXPECT_EQ(library.SkyAdapterGetName(0, name.data()), 1);
    EXPECT_EQ(name[0], 0);

    for (const int32_t anyHandle : {0, 1, 77, -1}) {
        EXPECT_EQ(library.tune(anyHandle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 1);
        int32_t rc = 0;
        EXPECT_EQ(strength(anyHandle, &rc), 0xAA) << "nothing written";
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(ber(anyHandle, &rc), 12345u) << "nothing written";
        EXPECT_EQ(rc, 1);
    }
    EXPECT_EQ(library.SkyClose(), 0);
    EXPECT_EQ(opensAttempted(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(DvbLibraryTest, BusyDeviceFails)
{
    fe->setOpenError(EBUSY);
    int32_t handle = 0;
    EXPECT_EQ(library.SkyAdapterGetHandle(0, &handle), 1);
    EXPECT_EQ(opensAttempted(), 1);
    EXPECT_EQ(fe->openDescriptors(), 0);
    EXPECT_EQ(library.tune(1, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 1);
}

TEST_F(DvbLibraryTest, RefusedInfoClosesTheDevice)
{
    fe->failIoctl(FE_GET_INFO, EIO);
    int32_t handle = 0;
    EXPECT_EQ(library.SkyAdapterGetHandle(0, &handle), 1);
    EXPECT_EQ(opensAttempted(), 1);
    EXPECT_EQ(fe->openDescriptors(), 0);
}

TEST_F(DvbLibraryTest, FrontendWithoutDvbSIsNotUsed)
{
    const uint32_t systems[] = {SYS_DVBT, SYS_DVBT2};
    fe->setSystems(systems, 2, SYS_DVBT);
    int32_t handle = 0;
    EXPECT_EQ(library.SkyAdapterGetHandle(0, &handle), 1);
    EXPECT_EQ(fe->openDescriptors(), 0);
    EXPECT_THAT(steps(), ElementsAre("close"));
}

TEST_F(DvbLibraryTest, OneOwnerPerFrontend)
{
    const int32_t first = library.openAdapter0();
    int32_t second = 0;
    EXPECT_EQ(library.SkyAdapterGetHandle(0, &second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(opensAttempted(), 1);
    EXPECT_EQ(fe->openDescriptors(), 1);
    int32_t other = 0;
    EXPECT_EQ(library.SkyAdapterGetHandle(1, &other), 1) << "adapter 1 does not exist";
    EXPECT_EQ(library.SkyAdapterGetHandle(-1, &other), 1);
}

TEST_F(DvbLibraryTest, ShortBlocksAreRefused)
{
    const int32_t handle = library.openAdapter0();
    const size_t from = mark();
    TTunerParams params = request(10953000, 9750000, 27500, 3, 0, 11700, 0);
    EXPECT_EQ(library.SkyAdapterTunerSet(handle, &params, 319), 1);
    EXPECT_EQ(library.SkyAdapterTunerSet(handle, nullptr, 320), 1);
    TPerformInfo info{};
    EXPECT_EQ(library.SkyAdapterGetPerformInfo(handle, &info, 35), 1);
    EXPECT_TRUE(steps(from).empty());
}

struct FailingStepCase {
    const char *name;
    unsigned long request;
};

void PrintTo(const FailingStepCase &c, std::ostream *os) { *os << c.name; }

class DvbFailingStep : public DvbLibraryTest, public ::testing::WithParamInterface<FailingStepCase>
{
};

TEST_P(DvbFailingStep, FailsTheRequestAndRecovers)
{
    const int32_t handle = library.openAdapter0();
    // Committed switch for the master command, burst for the burst.
    const int32_t diseqc = GetParam().request == FE_DISEQC_SEND_BURST ? 1 : 3;
    const TTunerParams params = request(12188000, 10600000, 27500, 3, 0, 11700, diseqc);

    fe->failIoctl(GetParam().request, EIO);
    EXPECT_EQ(library.tune(handle, params), 1);
    EXPECT_EQ(fe->lastTune().count, 0);

    fe->failIoctl(GetParam().request, 0);
    EXPECT_EQ(library.tune(handle, params), 0);
    EXPECT_EQ(fe->lastTune().count, 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, DvbFailingStep,
                         ::testing::Values(FailingStepCase{"Tone", FE_SET_TONE},
                                           FailingStepCase{"Voltage", FE_SET_VOLTAGE},
                                           FailingStepCase{"Burst", FE_DISEQC_SEND_BURST},
                                           FailingStepCase{"MasterCommand", FE_DISEQC_SEND_MASTER_CMD},
                                           FailingStepCase{"SetProperty", FE_SET_PROPERTY}),
                         [](const auto &info) { return std::string(info.param.name); });

// After power-off nothing but more power-off and the close may follow.
void expectPowerOffThenClose(const std::vector<std::string> &steps)
{
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), "close");
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        EXPECT_EQ(steps[i], "FE_SET_VOLTAGE OFF") << i;
}

TEST_F(DvbLibraryTest, SkyCloseSwitchesPowerOffAndCloses)
{
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    const size_t from = mark();

    EXPECT_EQ(library.SkyClose(), 0);
    expectPowerOffThenClose(steps(from));
    EXPECT_EQ(fe->openDescriptors(), 0);
    EXPECT_EQ(library.tune(handle, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 1);

    // The adapter can be opened again afterwards.
    const int32_t again = library.openAdapter0();
    EXPECT_EQ(library.tune(again, request(10953000, 9750000, 27500, 3, 0, 11700, 0)), 0);
    EXPECT_EQ(fe->openDescriptors(), 1);
}

TEST_F(DvbLibraryTest, UnloadSwitchesPowerOffAndCloses)
{
    const int32_t handle = library.openAdapter0();
    ASSERT_EQ(library.tune(handle, request(12188000, 10600000, 27500, 3, 1, 11700, 0)), 0);
    const size_t from = mark();

    EXPECT_TRUE(library.unload());
    expectPowerOffThenClose(steps(from));
    EXPECT_EQ(fe->openDescriptors(), 0);
}

TEST_F(DvbLibraryTest, UnloadWithNothingOpenTouchesNothing)
{
    EXPECT_TRUE(library.unload());
    EXPECT_TRUE(events().empty());
}

} // namespace
