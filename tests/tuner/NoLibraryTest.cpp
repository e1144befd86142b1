#include "TunerTestSupport.h"
#include "tuner/SkyStar2.h"

#include <gtest/gtest.h>

#include <filesystem>

// Runs with a working directory that holds a libSkyDll.so, under search paths
// that do not name that directory (or name it only relatively): nothing loads.

namespace {

TEST(NoLibrary, WorkingDirectoryIsNeverSearched)
{
    ASSERT_TRUE(std::filesystem::exists("libSkyDll.so")) << "the working directory should hold a tuner library";

    Module module;
    EXPECT_FALSE(module.load("libSkyDll.so"));

    EXPECT_FALSE(InitSkyStar2());
    EXPECT_FALSE(SkyStar2Bound());
    EXPECT_EQ(AdapterHandle(), 0);
    EXPECT_EQ(AdapterName(), (std::array<char, AdapterNameSize>{}));
    EXPECT_EQ(AdapterNameText(), "");

    std::uint8_t strength = 0xAA;
    std::uint8_t quality = 0xAA;
    GetSignalInfo(strength, quality);
    EXPECT_EQ(strength, 0);
    EXPECT_EQ(quality, 0);
    EXPECT_TRUE(SetChannel(sampleRequest()));
    EXPECT_FALSE(DoneSkyStar2());
    EXPECT_FALSE(isMapped("libSkyDll.so"));
}

} // namespace
