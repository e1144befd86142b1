// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Where the samples of a RIFF WAVE file of 16-bit PCM lie in the file's bytes.
// Nothing in the header is taken on trust: the RIFF and WAVE tags, a "fmt "
// chunk before the "data" chunk, every chunk size within the file and a
// consistent format are all required.
struct WavClip
{
    unsigned channels = 0;
    unsigned rate = 0;
    std::size_t dataOffset = 0; // of the first sample, from the start of the file
    std::size_t frames = 0;     // whole frames only; a trailing partial frame is left out

    static std::optional<WavClip> parse(std::string_view file);
};
