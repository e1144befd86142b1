// SPDX-License-Identifier: GPL-3.0-or-later
#include "TunerTestSupport.h"
#include "tuner/TunerLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// Runs once per recording library that leaves one entry point out; the
// environment names the library's folder (LD_LIBRARY_PATH) and the entry point.

namespace {

const std::string Called[] = {"SkyOpen",
                              "SkyAdapterGetHandle",
                              "SkyAdapterTunerSet",
                              "SkyAdapterTunerGet",
                              "SkyGetNumAvailAdapters",
                              "SkyAdapterGetPerformInfo",
                              "SkyAdapterGetName"};

std::string withoutEntryPoint()
{
    const char *value = std::getenv("ORBELON_TEST_WITHOUT");
    return value != nullptr ? value : "";
}

void expectNotLoaded(RecorderHandle &recorder, const std::string &missing)
{
    recorder.state->handle = 0x1234;
    recorder.state->name[0] = 3;
    std::copy_n("abc", 3, recorder.state->name + 1);

    TunerLibrary tuner;
    EXPECT_FALSE(tuner.bind());
    EXPECT_FALSE(tuner.isBound());
    EXPECT_EQ(tuner.adapterHandle(), 0);
    EXPECT_EQ(tuner.adapterName(), (std::array<char, TunerLibrary::AdapterNameSize>{}));

    std::uint8_t strength = 0xAA;
    std::uint8_t quality = 0xAA;
    tuner.readSignal(strength, quality);
    EXPECT_EQ(strength, 0);
    EXPECT_EQ(quality, 0);
    EXPECT_FALSE(tuner.tune(sampleRequest()));
    EXPECT_EQ(recorder.state->callCount, 0) << "first call: " << recorder.state->calls[0].name;
    EXPECT_FALSE(tuner.release());

    // With the test's own reference gone nothing may keep the library mapped.
    const std::string path = ORBELON_RECORDER_BASE "/without-" + missing + "/libSkyDll.so";
    ASSERT_TRUE(isMapped(path));
    EXPECT_TRUE(recorder.module.unload());
    EXPECT_FALSE(isMapped(path)) << "released only by the test, still held by the program";
}

// Only looked up, never called: the library serves as usual.
void expectBound(RecorderHandle &recorder)
{
    recorder.state->tunerSetResult = 0;
    TunerLibrary tuner;
    EXPECT_TRUE(tuner.bind());
    EXPECT_TRUE(tuner.tune(sampleRequest()));
    EXPECT_EQ(recorder.callNames(), (std::vector<std::string>{"SkyOpen", "SkyGetNumAvailAdapters", "SkyAdapterGetHandle",
                                                              "SkyAdapterGetName", "SkyAdapterTunerSet"}));
    EXPECT_TRUE(tuner.release());
}

TEST(MissingEntryPoint, BindsOnlyWhenEveryCalledEntryPointIsThere)
{
    const std::string missing = withoutEntryPoint();
    ASSERT_FALSE(missing.empty()) << "ORBELON_TEST_WITHOUT is not set";
    RecorderHandle recorder;
    ASSERT_TRUE(recorder.open()) << "the library without " << missing << " is not on LD_LIBRARY_PATH";
    ASSERT_EQ(recorder.module.symbol(missing.c_str()), nullptr) << "the library still exports " << missing;
    if (std::find(std::begin(Called), std::end(Called), missing) != std::end(Called))
        expectNotLoaded(recorder, missing);
    else
        expectBound(recorder);
}

} // namespace
