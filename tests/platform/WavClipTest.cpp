// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WavClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Builds small WAV files in memory and checks that WavClip::parse either locates the samples or
// rejects the file. The little-endian writers feed the chunk builders, and riff() wraps the
// finished chunks with a matching size. Each case pairs such a file with the expected clip, or
// with nothing when it must be refused. Damage is done by changing a format field, overwriting the
// RIFF size or assembling chunks by hand, so the rest of the file stays well formed.
std::string le16(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}

// Low half first, so the four bytes come out in little-endian order.
std::string le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// The size field counts the body without the pad byte that brings an odd chunk to an even length.
// Turning the padding off lets a file end right after an odd body.
std::string chunk(const std::string &id, const std::string &body, bool pad = true)
{
    std::string c = id + le32(std::uint32_t(body.size())) + body;
    if (pad && body.size() % 2)
        c += '\0';
    return c;
}

struct Format
{
    // The defaults agree with each other: 1 channel of 16 bits makes 2 bytes per frame, and 44100
    // frames make 88200 bytes per second. All fields share one type, even those written as 16
    // bits, so with() can point to any of them.
    std::uint32_t tag = 1, channels = 1, rate = 44100, byteRate = 88200, align = 2, bits = 16;
};

// The body is 16 bytes, or 18 with the zero extra size, which moves everything after it by two
// bytes.
std::string fmt(const Format &f, bool extraSize = true)
{
    std::string b = le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.byteRate) + le16(f.align) + le16(f.bits);
    if (extraSize)
        b += le16(0);
    return chunk("fmt ", b);
}

// The size covers "WAVE" and the chunks but not the 8 bytes before it, so a 146-byte file records
// 138.
std::string riff(const std::string &chunks)
{
    return "RIFF" + le32(std::uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

// 100 bytes make 50 mono or 25 stereo frames. The tests compare offsets and counts, never the byte
// values.
const std::string Samples(100, '\x11');

struct Case
{
    const char *what;
    std::string file;
    // Empty when the file must be rejected.
    std::optional<WavClip> expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.what;
}

class WavClipParse : public ::testing::TestWithParam<Case>
{ };

TEST_P(WavClipParse, FindsTheSamplesOrRejects)
{
    const auto clip = WavClip::parse(GetParam().file);
    const auto &expected = GetParam().expected;
    ASSERT_EQ(clip.has_value(), expected.has_value());
    // The assertion above has established that both sides agree, so a rejected case ends here
    // before either is dereferenced.
    if (!clip)
        return;
    EXPECT_EQ(clip->channels, expected->channels);
    EXPECT_EQ(clip->rate, expected->rate);
    EXPECT_EQ(clip->dataOffset, expected->dataOffset);
    EXPECT_EQ(clip->frames, expected->frames);
}

// Frame size and byte rate change along with the channels and rate: 2 channels of 2 bytes make 4,
// times 48000 is 192000.
Format stereo48k()
{
    Format f;
    f.channels = 2;
    f.rate = 48000;
    f.byteRate = 192000;
    f.align = 4;
    return f;
}

// Changes one field and leaves the others at their defaults, even where they depend on it.
Format with(std::uint32_t Format::*field, std::uint32_t value)
{
    Format f;
    f.*field = value;
    return f;
}

// Overwrites bytes 4 to 7 in place, so the length and all offsets stay the same. The file must
// have at least 4 bytes, or replace() throws.
std::string withRiffSize(std::string file, std::uint32_t size)
{
    file.replace(4, 4, le32(size));
    return file;
}

// The expected values are channels, rate, data offset and frames. The usual offset is 12 for the
// RIFF header, 26 for the fmt chunk and 8 for the data header, 46 in all. The LIST chunk adds 16
// and the padded junk chunk 12. Five bytes of mono data hold two whole frames, and the odd byte is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Playable, WavClipParse,
    ::testing::Values(
        Case{"46-byte clip header", riff(fmt({}) + chunk("data", Samples)), WavClip{1, 44100, 46, 50}},
        Case{"16-byte fmt chunk", riff(fmt({}, false) + chunk("data", Samples)), WavClip{1, 44100, 44, 50}},
        Case{"stereo 48 kHz", riff(fmt(stereo48k()) + chunk("data", Samples)), WavClip{2, 48000, 46, 25}},
        Case{"other chunk before data", riff(fmt({}) + chunk("LIST", "INFOabcd") + chunk("data", Samples)),
             WavClip{1, 44100, 62, 50}},
        Case{"odd chunk padded", riff(fmt({}) + chunk("junk", "abc") + chunk("data", Samples)),
             WavClip{1, 44100, 58, 50}},
        Case{"half a frame at the end", riff(fmt({}) + chunk("data", "abcde", false)), WavClip{1, 44100, 46, 2}},
        Case{"bytes after the RIFF chunk", riff(fmt({}) + chunk("data", Samples)) + "trailing",
             WavClip{1, 44100, 46, 50}},
        Case{"empty data", riff(fmt({}) + chunk("data", "")), WavClip{1, 44100, 46, 0}}));

// The correct RIFF size is 138, so 139 reaches one byte past the file and 137 cuts off the last
// data byte. The short fmt body keeps 14 bytes and so lacks the bits field. The huge chunk size
// would wrap if 8 were added to it in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Rejected, WavClipParse,
    ::testing::Values(
        Case{"empty", "", std::nullopt}, Case{"eleven bytes", "RIFF\4\0\0\0WAV", std::nullopt},
        Case{"RIFX", "RIFX" + riff(fmt({}) + chunk("data", Samples)).substr(4), std::nullopt},
        Case{"not WAVE", withRiffSize("RIFF....AVI " + fmt({}) + chunk("data", Samples), 138), std::nullopt},
        Case{"RIFF size past the file", withRiffSize(riff(fmt({}) + chunk("data", Samples)), 139), std::nullopt},
        Case{"RIFF size below four", withRiffSize(riff(fmt({}) + chunk("data", Samples)), 3), std::nullopt},
        Case{"RIFF chunk ends inside data", withRiffSize(riff(fmt({}) + chunk("data", Samples)), 137), std::nullopt},
        Case{"data size past the file", riff(fmt({}) + "data" + le32(102) + Samples), std::nullopt},
        Case{"huge chunk size", riff(fmt({}) + "LIST" + le32(0xFFFFFFFF) + chunk("data", Samples)), std::nullopt},
        Case{"no data chunk", riff(fmt({}) + chunk("LIST", "abcd")), std::nullopt},
        Case{"no fmt chunk", riff(chunk("data", Samples)), std::nullopt},
        Case{"data before fmt", riff(chunk("data", Samples) + fmt({})), std::nullopt},
        Case{"two fmt chunks", riff(fmt({}) + fmt({}) + chunk("data", Samples)), std::nullopt},
        Case{"short fmt chunk", riff(chunk("fmt ", fmt({}).substr(8, 14)) + chunk("data", Samples)), std::nullopt},
        Case{"float samples", riff(fmt(with(&Format::tag, 3)) + chunk("data", Samples)), std::nullopt},
        Case{"extensible format", riff(fmt(with(&Format::tag, 0xFFFE)) + chunk("data", Samples)), std::nullopt},
        Case{"8 bits", riff(fmt(with(&Format::bits, 8)) + chunk("data", Samples)), std::nullopt},
        Case{"no channels", riff(fmt(with(&Format::channels, 0)) + chunk("data", Samples)), std::nullopt},
        Case{"three channels", riff(fmt(with(&Format::channels, 3)) + chunk("data", Samples)), std::nullopt},
        Case{"rate 0", riff(fmt(with(&Format::rate, 0)) + chunk("data", Samples)), std::nullopt},
        Case{"block align", riff(fmt(with(&Format::align, 4)) + chunk("data", Samples)), std::nullopt},
        Case{"byte rate", riff(fmt(with(&Format::byteRate, 44100)) + chunk("data", Samples)), std::nullopt}));

} // namespace
