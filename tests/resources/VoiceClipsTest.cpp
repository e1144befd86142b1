// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in clips: one for every unit and tens word, each in the one clip
// format with its 46-byte header, silence trimmed at both ends.
#include "readout/NumberWords.h"
#include "platform/Sound.h"
#include "platform/WavClip.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Low byte first, whatever the byte order of the machine: 44100 is 0xAC44 and gives 44 AC.
std::string le16(std::uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}

std::string le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

std::string clipHeader(std::uint32_t dataBytes)
{
    // The RIFF size counts everything after its own field: 46 header bytes - 8 + data = 38 + data.
    // The 18-byte format chunk ends in a zero extension size, which is why the header has 46 bytes
    // and not 44; 88200 is 44100 frames of 2 bytes.
    return "RIFF" + le32(38 + dataBytes) + "WAVE" + "fmt " + le32(18) + le16(1) + le16(1) + le32(44100) + le32(88200)
           + le16(2) + le16(16) + le16(0) + "data" + le32(dataBytes);
}

// The clip names are the unit and tens words without their blank.
std::vector<std::string> wordClipNames()
{
    std::vector<std::string> names;
    for (int d = 1; d <= 9; ++d) {
        // Gives 1, 10, 2, 20 and so on up to 9, 90: eighteen names.
        for (const int value : {d, d * 10}) {
            std::string word = turkishNumberWords(std::to_string(value));
            if (!word.empty() && word.back() == ' ')
                word.pop_back();
            names.push_back(word);
        }
    }
    return names;
}

QString resourcePath(const std::string &name)
{
    return QStringLiteral(":/voice/") + QString::fromLatin1(name) + QStringLiteral(".wav");
}

int peak(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    int p = 0;
    // Rounds down to an even offset so that the two bytes belong to one sample; the header length
    // is even, so samples start at even offsets. The bound leaves out a last half sample.
    for (qsizetype i = from & ~qsizetype{1}; i + 1 < to; i += 2) {
        const auto s = std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        // Widened first, because the absolute value of -32768 does not fit 16 bits.
        p = std::max(p, std::abs(int(s)));
    }
    return p;
}

// Returns void because the ASSERT macros need it. A fatal failure leaves this function alone, so
// the loop over the names goes on with the next clip.
void checkClip(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 46);
    const auto dataBytes = std::uint32_t(bytes.size() - 46);
    EXPECT_EQ(dataBytes % 2, 0u);
    EXPECT_EQ(bytes.left(46).toStdString(), clipHeader(dataBytes));

    const auto clip = WavClip::parse({bytes.constData(), std::size_t(bytes.size())});
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->dataOffset, 46u);
    EXPECT_EQ(clip->frames, dataBytes / 2);

    // Spoken within the first and the last 50 ms: no silence was left at either end.
    const qsizetype ms50 = 2 * 44100 / 20;
    // 50 ms are 4410 bytes. Each of the two windows must fit behind the header, or the peak would
    // be taken from header bytes.
    ASSERT_GT(bytes.size(), 46 + 2 * ms50);
    EXPECT_GT(peak(bytes, 46, 46 + ms50), 328) << "silence at the start";
    EXPECT_GT(peak(bytes, bytes.size() - ms50, bytes.size()), 328) << "silence at the end";
}

TEST(VoiceClips, EveryUnitAndTensWordHasItsClip)
{
    const auto names = wordClipNames();
    // A repeated word would have two numbers share one clip.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        checkClip(resourcePath(name));
    }
}

TEST(VoiceClips, DefaultAlertHasTheClipFormat)
{
    checkClip(Sound::defaultAlertPath());
}

TEST(VoiceClips, ScaleWordsAndZeroHaveNoClip)
{
    for (const std::string value : {"0", "100", "1000", "1000000", "1000000000", "1000000000000"}) {
        std::string word = turkishNumberWords(value);
        // pop_back on an empty string is undefined, so this check has to be fatal.
        ASSERT_FALSE(word.empty());
        word.pop_back();
        // The scale word comes last ("BIR MILYON").
        word = word.substr(word.rfind(' ') == std::string::npos ? 0 : word.rfind(' ') + 1);
        EXPECT_FALSE(QFile::exists(resourcePath(word))) << word;
    }
}

} // namespace
