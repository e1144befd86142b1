// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WavClip.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The bytes sit in an exact-size heap block, so a read past the file is caught;
// whatever the parser accepts must lie within the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto file = std::make_unique<char[]>(size);
    if (size)
        std::memcpy(file.get(), data, size);
    const auto clip = WavClip::parse({file.get(), size});
    if (!clip)
        return 0;
    if (clip->channels < 1 || clip->channels > 2 || clip->rate == 0)
        std::abort();
    if (clip->dataOffset > size || clip->frames * clip->channels * 2 > size - clip->dataOffset)
        std::abort();
    return 0;
}
