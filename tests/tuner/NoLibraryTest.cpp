// SPDX-License-Identifier: GPL-3.0-or-later
#include "TunerTestSupport.h"
#include "tuner/TunerLibrary.h"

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

    TunerLibrary tuner;
    EXPECT_FALSE(tuner.bind());
    EXPECT_FALSE(tuner.isBound());
    EXPECT_EQ(tuner.adapterHandle(), 0);
    EXPECT_EQ(tuner.adapterName(), (std::array<char, TunerLibrary::AdapterNameSize>{}));
    EXPECT_EQ(tuner.adapterNameText(), "");

    std::uint8_t strength = 0xAA;
    std::uint8_t quality = 0xAA;
    tuner.readSignal(strength, quality);
    EXPECT_EQ(strength, 0);
    EXPECT_EQ(quality, 0);
    EXPECT_FALSE(tuner.tune(sampleRequest()));
    EXPECT_FALSE(tuner.release());
    EXPECT_FALSE(isMapped("libSkyDll.so"));
}

} // namespace
