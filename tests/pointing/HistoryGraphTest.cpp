// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointing/HistoryGraph.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

struct PeakTextCase
{
    const char *name;
    PeakHold peak;
    qint64 nowMs;
    QString expected;
};

void PrintTo(const PeakTextCase &c, std::ostream *out)
{
    *out << c.name;
}

class PeakTextTest : public ::testing::TestWithParam<PeakTextCase>
{ };

TEST_P(PeakTextTest, SaysTheBestStrengthAndItsAge)
{
    const auto &c = GetParam();
    EXPECT_EQ(HistoryGraph::peakText(c.peak, c.nowMs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeakTextTest,
                         ::testing::Values(PeakTextCase{"none", PeakHold{}, 5000, QString()},
                                           PeakTextCase{"strengthOnly", PeakHold{78, {}, 1000}, 15'900,
                                                        QStringLiteral("best 78 % 14 s ago")},
                                           PeakTextCase{"withCnr", PeakHold{78, 11.25, 1000}, 1000,
                                                        QStringLiteral("best 78 % (C/N 11.3 dB) 0 s ago")},
                                           PeakTextCase{"clockBehind", PeakHold{5, {}, 9000}, 1000,
                                                        QStringLiteral("best 5 % 0 s ago")}),
                         [](const auto &info) { return std::string(info.param.name); });

// Pixels close to the colour (the lines are antialiased).
int countColour(const QImage &image, const QColor &colour, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                                 + std::abs(c.blue() - colour.blue());
            n += distance < 90 ? 1 : 0;
        }
    return n;
}

TEST(HistoryGraph, DrawsTheStrengthWhereTheHistoryIsAndThePeakMarker)
{
    HistoryGraph graph;
    graph.resize(600, 240);
    std::deque<ReceptionMonitor::Sample> history;
    const qint64 now = 1'000'000;
    // The last 30 s only, at full strength.
    for (qint64 t = now - 30'000; t <= now; t += 100)
        history.push_back({t, 100, 10.0, true});
    graph.setHistory(history, PeakHold{100, 10.0, now - 15'000}, now);
    const QImage image = graph.grab().toImage();
    const int w = image.width();
    // Strength line in the right quarter, nothing of it in the left half.
    EXPECT_GT(countColour(image, HistoryGraph::strengthColor(), QRect(w * 3 / 4, 20, w / 4 - 60, 40)), 20);
    EXPECT_EQ(countColour(image, HistoryGraph::strengthColor(), QRect(60, 30, w / 2 - 60, 150)), 0);
    EXPECT_GT(countColour(image, HistoryGraph::peakColor(), QRect(w * 3 / 4, 20, w / 4 - 60, 200)), 10);
}

} // namespace
