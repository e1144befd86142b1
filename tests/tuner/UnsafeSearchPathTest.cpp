// SPDX-License-Identifier: GPL-3.0-or-later
#include "TunerTestSupport.h"
#include "tuner/TunerLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Runs in a working directory holding a tuner library that lacks SkyClose,
// under a search path with a relative or empty entry: the library comes from
// the absolute folder (an LD_LIBRARY_PATH entry or the RUNPATH) named by
// ORBELON_TEST_EXPECT_DIR, never from the working directory.

namespace {

TEST(UnsafeSearchPath, LoadsFromTheAbsoluteFolderNotTheWorkingDirectory)
{
    ASSERT_TRUE(std::filesystem::exists("libSkyDll.so")) << "the working directory should hold a tuner library";
    const char *expected = std::getenv("ORBELON_TEST_EXPECT_DIR");
    ASSERT_NE(expected, nullptr);
    ASSERT_FALSE(Module::unsafeSearchPath().empty()) << "the search path should hold an unsafe entry";

    Module module;
    ASSERT_TRUE(module.load("libSkyDll.so")) << module.error();
    EXPECT_EQ(std::filesystem::path(module.path()).parent_path(), std::filesystem::path(expected));
    EXPECT_FALSE(isMapped("without-SkyClose"));
    module.unload();

    TunerLibrary tuner;
    EXPECT_TRUE(tuner.bind()) << tuner.bindError();
    EXPECT_TRUE(tuner.bindError().empty());
    EXPECT_FALSE(isMapped("without-SkyClose"));
    EXPECT_TRUE(tuner.release());
}

} // namespace
