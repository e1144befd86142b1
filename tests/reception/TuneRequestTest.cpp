#include "classic/Convert.h"
#include "reception/TuneRequest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TuneForm kuForm()
{
    TuneForm form;
    form.frequency = QStringLiteral("10953000");
    form.polarity = QStringLiteral("H");
    form.symbolRate = QStringLiteral("3600");
    form.fecIndex = 5;
    form.lof1 = QStringLiteral("9750");
    form.lofSwitch = QStringLiteral("11700");
    form.lof2 = QStringLiteral("10600");
    form.diseqcIndex = 0;
    form.transponder = QStringLiteral("10953,H,3600,34");
    return form;
}

TEST(TuneRequest, FormTextsBecomeTheCardsFields)
{
    const struct
    {
        const char *frequency;
        const char *polarity;
        int fecIndex;
        int diseqcIndex;
        const char *transponder;
        std::uint32_t wantFrequency;
        std::int32_t wantLof;
        std::int32_t wantPolarity;
        std::int32_t wantFec;
        std::int32_t wantDiseqc;
        std::uint32_t wantDelivery;
    } cases[] = {
        // Low band: below the switch frequency LOF1 applies.
        {"10953000", "H", 5, 0, "10953,H,3600,34", 10953000, 9750000, 0, 6, 0, SKY_DELSYS_UNSPECIFIED},
        // At the switch frequency the high band's LOF2.
        {"11700000", "V", 0, 6, "11700,V,27500,", 11700000, 10600000, 1, 1, 6, SKY_DELSYS_UNSPECIFIED},
        // Only "V" is vertical; a scan-table entry ending in ",S2" asks for DVB-S2.
        {"12188000", "v", 2, 3, "12188,V,27500,34,S2", 12188000, 10600000, 0, 3, 3, SKY_DELSYS_DVBS2},
        // Out-of-range choices keep the last request's FEC (4) and DiSEqC (2).
        {"10953000", "H", -1, 7, "x", 10953000, 9750000, 0, 4, 2, SKY_DELSYS_UNSPECIFIED},
        // A negative frequency wraps to a huge unsigned one: the high band.
        {"-1", "H", 5, 0, "", 0xFFFFFFFFu, 10600000, 0, 6, 0, SKY_DELSYS_UNSPECIFIED},
    };
    TTunerParams last{};
    last.FEC = 4;
    last.DiSEqC = 2;
    for (const auto &c : cases) {
        TuneForm form = kuForm();
        form.frequency = QString::fromLatin1(c.frequency);
        form.polarity = QString::fromLatin1(c.polarity);
        form.fecIndex = c.fecIndex;
        form.diseqcIndex = c.diseqcIndex;
        form.transponder = QString::fromLatin1(c.transponder);
        const TTunerParams r = tuneRequest(form, last);
        EXPECT_EQ(r.Frequency, c.wantFrequency) << c.frequency;
        EXPECT_EQ(r.LOF, c.wantLof) << c.frequency;
        EXPECT_EQ(r.Polarity, c.wantPolarity) << c.polarity;
        EXPECT_EQ(r.SymbolRate, 3600);
        EXPECT_EQ(r.LOFSwitch, 11700u);
        EXPECT_EQ(r.FEC, c.wantFec) << c.fecIndex;
        EXPECT_EQ(r.DiSEqC, c.wantDiseqc) << c.diseqcIndex;
        EXPECT_EQ(r.DeliverySystem, c.wantDelivery) << c.transponder;
    }
}

TEST(TuneRequest, OscillatorTimesThousandWrapsIn32Bits)
{
    TuneForm form = kuForm();
    form.lof1 = QStringLiteral("5000000"); // 5e9 kHz does not fit: wraps modulo 2^32
    const TTunerParams r = tuneRequest(form, TTunerParams{});
    EXPECT_EQ(static_cast<std::uint32_t>(r.LOF), static_cast<std::uint32_t>(5000000ull * 1000ull));
}

TEST(TuneRequest, ABadNumberNamesItsTextAndLeavesTheLastRequest)
{
    TTunerParams last{};
    last.Frequency = 11000000;
    last.Reserved32[0] = 0xAB; // bytes the form does not name travel unchanged
    const struct
    {
        QString TuneForm::*field;
        const char *text;
    } cases[] = {
        {&TuneForm::frequency, "10953,5"},
        {&TuneForm::symbolRate, "fast"},
        {&TuneForm::lofSwitch, ""},
        {&TuneForm::lof1, "2147483648"}, // the low band reads LOF1 only
    };
    for (const auto &c : cases) {
        TuneForm form = kuForm();
        form.*c.field = QString::fromLatin1(c.text);
        try {
            tuneRequest(form, last);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value.").arg(QLatin1String(c.text)));
        }
    }
    EXPECT_EQ(tuneRequest(kuForm(), last).Reserved32[0], 0xAB);
    EXPECT_EQ(last.Frequency, 11000000u);
}

} // namespace
