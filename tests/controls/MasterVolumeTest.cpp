// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/MasterVolume.h"
#include "tests/controls/FakeMixer.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <climits>

namespace {

using Calls = std::vector<std::string>;

class MasterVolumeTest : public ::testing::Test
{
protected:
    // Builds the component on a fake whose device starts at the given levels.
    std::unique_ptr<MasterVolume> make(IMixer::Channels initial = {})
    {
        record->channels = initial;
        auto volume = std::make_unique<MasterVolume>(std::make_unique<FakeMixer>(record));
        return volume;
    }
    // The calls made since the last look.
    Calls take()
    {
        Calls calls;
        calls.swap(record->calls);
        return calls;
    }

    std::shared_ptr<MixerRecord> record = std::make_shared<MixerRecord>();
};

TEST_F(MasterVolumeTest, ConstructorOpensUnmutesThenReads)
{
    auto volume = make({16383, 32767});
    EXPECT_EQ(take(), (Calls{"open", "mute 0", "read"}));
    EXPECT_FALSE(volume->muted());
    // The balance read by the constructor is the one the first volume write uses.
    volume->setVolume(50);
    EXPECT_EQ(take(), (Calls{"set 16383 32767"}));
}

TEST_F(MasterVolumeTest, StoredStartUpValuesReachTheMixerInOrder)
{
    // The device starts louder on the left: balance -50 is read and used once.
    auto volume = make({65535, 32767});
    volume->setMuted(false);
    volume->setVolume(22);
    volume->setBalance(0);
    EXPECT_EQ(take(), (Calls{"open", "mute 0", "read", "mute 0", "set 14417 7208", "set 14417 14417"}));
}

struct LevelCase
{
    int volume;
    int balance;
    std::uint32_t left;
    std::uint32_t right;
    int readVolume;
    int readBalance;
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << "volume " << c.volume << " balance " << c.balance;
}

class MasterVolumeLevels
    : public MasterVolumeTest
    , public ::testing::WithParamInterface<LevelCase>
{ };

TEST_P(MasterVolumeLevels, WritesChannelsAndReadsThemBack)
{
    const LevelCase c = GetParam();
    auto volume = make();
    take();
    // balance first at volume 0 writes zeros; the volume write then carries it.
    volume->setBalance(c.balance);
    volume->setVolume(c.volume);
    EXPECT_EQ(take(), (Calls{"set 0 0", "set " + std::to_string(c.left) + " " + std::to_string(c.right)}));
    EXPECT_EQ(volume->volume(), c.readVolume);
    EXPECT_EQ(volume->balance(), c.readBalance);
    EXPECT_EQ(take(), (Calls{"read", "read"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MasterVolumeLevels,
    ::testing::Values(LevelCase{22, 0, 14417, 14417, 21, 0}, LevelCase{50, 0, 32767, 32767, 49, 0},
                      LevelCase{100, 0, 65535, 65535, 100, 0}, LevelCase{0, 0, 0, 0, 0, 0},
                      LevelCase{50, 50, 16383, 32767, 49, 50}, LevelCase{50, -50, 32767, 16383, 49, -50},
                      LevelCase{50, 100, 0, 32767, 49, 100}, LevelCase{50, -100, 32767, 0, 49, -100},
                      LevelCase{0, 70, 0, 0, 0, 0}, LevelCase{1, 0, 655, 655, 0, 0}, LevelCase{1, -60, 655, 262, 0, 0},
                      LevelCase{100, 33, 43908, 65535, 100, 33}, LevelCase{37, -1, 24247, 24004, 36, -1}),
    [](const auto &info) {
        const LevelCase &c = info.param;
        return "volume" + std::to_string(c.volume) + "balance"
               + (c.balance < 0 ? "Minus" + std::to_string(-c.balance) : std::to_string(c.balance));
    });

TEST_F(MasterVolumeTest, OnlyMultiplesOfTwentyReadBackUnchanged)
{
    auto volume = make();
    for (int v = 0; v <= 100; ++v) {
        volume->setVolume(v);
        EXPECT_EQ(volume->volume(), v % 20 == 0 ? v : v - 1) << "volume " << v;
        EXPECT_EQ(volume->balance(), 0) << "volume " << v;
    }
}

TEST_F(MasterVolumeTest, ChannelsBelow656ReadAsSilenceAndCentred)
{
    const IMixer::Channels table[] = {{655, 0}, {0, 655}, {655, 655}, {1, 300}, {656, 0}};
    for (const auto &channels : table) {
        auto volume = make(channels);
        const bool audible = std::max(channels.left, channels.right) >= 656;
        EXPECT_EQ(volume->volume(), audible ? 1 : 0);
        EXPECT_EQ(volume->balance(), audible ? -100 : 0);
    }
}

TEST_F(MasterVolumeTest, OutOfRangeValuesChangeNothing)
{
    auto volume = make();
    volume->setVolume(40);
    volume->setBalance(-20);
    take();
    for (int v : {101, -1, 1000, INT_MIN, INT_MAX})
        volume->setVolume(v);
    for (int b : {101, -101, INT_MIN, INT_MAX})
        volume->setBalance(b);
    EXPECT_TRUE(take().empty());
    // The fields kept 40 and -20: the next write carries both.
    volume->setBalance(-20);
    EXPECT_EQ(take(), (Calls{"set 26214 20971"}));
}

TEST_F(MasterVolumeTest, ReadingRefreshesBothFieldsForTheNextWrite)
{
    auto volume = make();
    volume->setVolume(80);
    volume->setBalance(0);

    // Another program moves the balance to the left; reading volume picks it up.
    record->channels = {32767, 16383};
    EXPECT_EQ(volume->volume(), 49);
    take();
    volume->setVolume(50);
    EXPECT_EQ(take(), (Calls{"set 32767 16383"}));

    // Reading balance picks up a volume changed elsewhere.
    record->channels = {65535, 65535};
    EXPECT_EQ(volume->balance(), 0);
    take();
    volume->setBalance(50);
    EXPECT_EQ(take(), (Calls{"set 32767 65535"}));
}

TEST_F(MasterVolumeTest, MuteWritesTheSwitchAndReadsTheStoredFlag)
{
    auto volume = make();
    take();
    volume->setMuted(true);
    EXPECT_EQ(take(), (Calls{"mute 1"}));
    EXPECT_TRUE(record->muted);
    // Reading does not ask the mixer, even when the device was changed elsewhere.
    record->muted = false;
    EXPECT_TRUE(volume->muted());
    volume->setMuted(false);
    volume->setMuted(false);
    EXPECT_EQ(take(), (Calls{"mute 0", "mute 0"}));
    EXPECT_FALSE(volume->muted());
}

TEST_F(MasterVolumeTest, PropertiesCarryTheStoredValues)
{
    auto volume = make();
    take();
    EXPECT_TRUE(volume->setProperty("muted", true));
    EXPECT_TRUE(volume->setProperty("volume", 22));
    EXPECT_TRUE(volume->setProperty("balance", 0));
    EXPECT_EQ(take(), (Calls{"mute 1", "set 14417 14417", "set 14417 14417"}));
    EXPECT_EQ(volume->property("volume").toInt(), 21);
    EXPECT_EQ(volume->property("balance").toInt(), 0);
    EXPECT_EQ(volume->property("muted").toBool(), true);
}

TEST_F(MasterVolumeTest, DestructionReleasesTheMixer)
{
    auto volume = make();
    EXPECT_FALSE(record->destroyed);
    volume.reset();
    EXPECT_TRUE(record->destroyed);
}

} // namespace
