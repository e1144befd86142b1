// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WavClip.h"

#include <cstdint>

namespace {

std::uint32_t le16(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]))
           | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::uint32_t le32(std::string_view s, std::size_t at)
{
    return le16(s, at) | le16(s, at + 2) << 16;
}

constexpr std::uint32_t FormatPcm = 1;
constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 384000;

} // namespace

std::optional<WavClip> WavClip::parse(std::string_view file)
{
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE")
        return std::nullopt;
    const std::uint64_t riffEnd = std::uint64_t{le32(file, 4)} + 8;
    if (riffEnd < 12 || riffEnd > file.size())
        return std::nullopt;
    const std::size_t end = static_cast<std::size_t>(riffEnd);

    std::optional<WavClip> clip;
    std::size_t at = 12;
    while (end - at >= 8) {
        const std::string_view id = file.substr(at, 4);
        const std::size_t size = le32(file, at + 4);
        const std::size_t body = at + 8;
        if (size > end - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (clip || size < 16)
                return std::nullopt;
            const std::uint32_t tag = le16(file, body);
            const std::uint32_t channels = le16(file, body + 2);
            const std::uint32_t rate = le32(file, body + 4);
            const std::uint32_t byteRate = le32(file, body + 8);
            const std::uint32_t blockAlign = le16(file, body + 12);
            const std::uint32_t bits = le16(file, body + 14);
            if (tag != FormatPcm || bits != 16 || channels < 1 || channels > 2 || rate < MinRate || rate > MaxRate
                || blockAlign != channels * 2 || byteRate != rate * blockAlign)
                return std::nullopt;
            clip = WavClip{channels, rate, 0, 0};
        } else if (id == "data") {
            if (!clip)
                return std::nullopt;
            clip->dataOffset = body;
            clip->frames = size / (clip->channels * 2);
            return clip;
        }
        // Chunks are padded to an even size; the pad byte of the last chunk may be missing.
        const std::size_t next = size + (size & 1);
        if (next >= end - body)
            break;
        at = body + next;
    }
    return std::nullopt;
}
