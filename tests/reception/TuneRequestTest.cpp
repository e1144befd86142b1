// SPDX-License-Identifier: GPL-3.0-or-later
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

TuneForm withLnb(const char *frequency, int preset)
{
    TuneForm form = kuForm();
    form.frequency = QString::fromLatin1(frequency);
    form.lof1 = QLatin1String(lnbPresets[std::size_t(preset)].lof1);
    form.lofSwitch = QLatin1String(lnbPresets[std::size_t(preset)].lofSwitch);
    form.lof2 = QLatin1String(lnbPresets[std::size_t(preset)].lof2);
    return form;
}

TEST(TuneRequest, AnIntermediateFrequencyNoTunerTakesNamesTheLnbToChoose)
{
    constexpr int ku = 0, circular = 1, cBand = 2;
    EXPECT_STREQ(lnbPresets[ku].name, "Ku-Band");
    EXPECT_STREQ(lnbPresets[circular].name, "Circular");
    EXPECT_STREQ(lnbPresets[cBand].name, "C-Band");
    const struct
    {
        const char *frequency;
        int preset;
        const char *lof2; // typed over the preset's when set
        const char *want;
    } cases[] = {
        // A C-band downlink through a Ku LNB, and the other way round.
        {"3760000", ku, nullptr,
         "Choose the C-Band LNB: with the Ku-Band LNB (oscillator 9750 MHz), 3760 MHz gives an intermediate "
         "frequency of 5990 MHz, outside the tuner's 950\u20132150 MHz."},
        {"12515000", cBand, nullptr,
         "Choose the Ku-Band LNB: with the C-Band LNB (oscillator 5150 MHz), 12515 MHz gives an intermediate "
         "frequency of 7365 MHz, outside the tuner's 950\u20132150 MHz."},
        // Below the switch frequency the single-oscillator LNB has no low band.
        {"11000500", circular, nullptr,
         "Choose the Ku-Band LNB: with the Circular LNB (oscillator 0 MHz), 11000.5 MHz gives an intermediate "
         "frequency of 11000.5 MHz, outside the tuner's 950\u20132150 MHz."},
        // Oscillators typed by hand are named by their frequency.
        {"3760000", cBand, "10000",
         "Choose the C-Band LNB: with an LNB oscillator of 10000 MHz, 3760 MHz gives an intermediate frequency "
         "of 6240 MHz, outside the tuner's 950\u20132150 MHz."},
        // Nothing in the box reaches it.
        {"20000000", ku, nullptr,
         "No LNB in the list fits: with the Ku-Band LNB (oscillator 10600 MHz), 20000 MHz gives an intermediate "
         "frequency of 9400 MHz, outside the tuner's 950\u20132150 MHz. Type your LNB's oscillator frequencies."},
        // Within 950 to 2150 MHz, ends included, there is nothing to say.
        {"10953000", ku, nullptr, ""},
        {"3760000", cBand, nullptr, ""},
        {"10700000", ku, nullptr, ""}, // 950 MHz
        {"12750000", ku, nullptr, ""}, // 2150 MHz
        {"11700000", circular, nullptr, ""},
        {"10699999", ku, nullptr,
         "No LNB in the list fits: with the Ku-Band LNB (oscillator 9750 MHz), 10699.999 MHz gives an "
         "intermediate frequency of 949.999 MHz, outside the tuner's 950\u20132150 MHz. Type your LNB's "
         "oscillator frequencies."},
    };
    for (const auto &c : cases) {
        TuneForm form = withLnb(c.frequency, c.preset);
        if (c.lof2 != nullptr) {
            form.lof1 = QString::fromLatin1(c.lof2);
            form.lof2 = QString::fromLatin1(c.lof2);
        }
        EXPECT_EQ(intermediateFrequencyProblem(tuneRequest(form, TTunerParams{})), QString::fromUtf8(c.want))
            << c.frequency << " with " << lnbPresets[std::size_t(c.preset)].name;
    }
}

// A frequency in MHz typed into the kHz field: the likelier cause, named with
// the figure the field wants; any other frequency has none.
TEST(TuneRequest, AFrequencyThatReadsAsMegahertzSaysWhatWasMeant)
{
    const struct
    {
        std::uint32_t frequency;
        const char *want;
    } cases[] = {
        {11362, "11362 kHz: did you mean 11362 MHz (11362000)?"},
        {3760, "3760 kHz: did you mean 3760 MHz (3760000)?"},
        {2000, "2000 kHz: did you mean 2000 MHz (2000000)?"},
        {22000, "22000 kHz: did you mean 22000 MHz (22000000)?"},
        {1999, ""},
        {22001, ""},
        {0, ""},
        {11362000, ""},
        {950, ""},
    };
    for (const auto &c : cases) {
        TTunerParams request{};
        request.Frequency = c.frequency;
        request.LOF = 9750000;
        EXPECT_EQ(megahertzTypedAsKilohertz(request).toStdString(), c.want) << c.frequency;
    }
}

} // namespace
