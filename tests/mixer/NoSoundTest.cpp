// Run with an ALSA configuration that defines no device at all, as on a
// machine without a sound server or card.
#include "controls/ZumiVolume.h"

#include <gtest/gtest.h>

namespace {

TEST(MixerNoSound, ComponentStaysInert)
{
    if (qEnvironmentVariable("ALSA_CONFIG_PATH") != QStringLiteral("/dev/null"))
        GTEST_SKIP() << "needs ALSA_CONFIG_PATH=/dev/null (run through ctest)";
    TZumiVolume volume;
    EXPECT_FALSE(volume.Mute());
    EXPECT_EQ(volume.Volume(), 0);
    volume.setMute(true);
    volume.setVolume(22);
    volume.setBalance(50);
    EXPECT_TRUE(volume.Mute());
    EXPECT_EQ(volume.Volume(), 0);
    EXPECT_EQ(volume.Balance(), 0);
}

} // namespace
