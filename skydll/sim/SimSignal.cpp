// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimSignal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace skydll::sim {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

template<typename T>
std::optional<T> parseNumber(std::string_view text)
{
    text = trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::vector<SignalReading>> parseSignalSequence(std::string_view text)
{
    std::vector<SignalReading> readings;
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view item = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (item.empty())
            continue;
        const size_t comma = item.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        const auto strength = parseNumber<uint8_t>(item.substr(0, comma));
        const auto ber = parseNumber<uint32_t>(item.substr(comma + 1));
        if (!strength || !ber)
            return std::nullopt;
        readings.push_back({*strength, *ber});
    }
    if (readings.empty())
        return std::nullopt;
    return readings;
}

double sweepStrength(double seconds, double noise)
{
    constexpr double kPeakWidthSeconds = 2.0;
    const double phase = std::fmod(std::max(seconds, 0.0), kSweepPeriodSeconds);
    const double fromPeak = phase - kSweepPeriodSeconds / 2;
    const double bump = std::exp(-(fromPeak * fromPeak) / (2 * kPeakWidthSeconds * kPeakWidthSeconds));
    const double strength =
        kFloorStrength + (kPeakStrength - kFloorStrength) * bump + 2.0 * std::clamp(noise, -1.0, 1.0);
    return std::clamp(strength, 0.0, 100.0);
}

uint32_t berForStrength(double strength)
{
    if (!(strength >= kLockThreshold))
        return std::numeric_limits<uint32_t>::max();
    const double rate = std::pow(10.0, -2.0 - (strength - kLockThreshold) / 10.0);
    return static_cast<uint32_t>(std::llround(rate * 1e9));
}

} // namespace skydll::sim
