// SPDX-License-Identifier: GPL-3.0-or-later
#include "RemoteTestSupport.h"

#include "remote/RemoteServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <functional>
#include <set>

namespace {

// Hears how many phones follow, for a test that acts when the page connects.
struct ClientCountListener final : RemoteBackend::Listener
{
    void runningChanged(bool) override { }
    void errorOccurred(const QString &) override { }
    void fastReadingsWantedChanged(bool) override { }
    void clientCountChanged(int count) override
    {
        if (onCount)
            onCount(count);
    }
    void tokenChanged() override { }

    std::function<void(int)> onCount;
};

// The page in Debian's headless chromium, fed by readings that change
// while it runs; --dump-dom prints the document after its scripts ran.
class RemoteBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            GTEST_SKIP() << "chromium is not installed";
        useScratchSettings();
        ASSERT_TRUE(server.start(0)) << server.errorString().toStdString();
    }

    // Runs the browser on url while readings go out every 25 ms, by default
    // with a strength that steps 1, 2, 3 ...; returns the dumped document.
    QString dumpPage(const QString &url, int budgetMs, std::function<void()> feed = {})
    {
        int step = 0;
        QTimer feeder;
        feeder.setInterval(25);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            if (feed) {
                feed();
                return;
            }
            ++step;
            published.insert(step % 100);
            PeakHold peak;
            peak.strength = 99;
            peak.atMs = QDateTime::currentMSecsSinceEpoch() - 14000;
            server.publish(sampleReading(step % 100), sampleNetwork(), peak);
        });
        feeder.start();

        QTemporaryDir profile;
        QProcess browser;
        browser.setProgram(chromium);
        browser.setArguments({QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                              QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                              QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"),
                              QStringLiteral("--virtual-time-budget=%1").arg(budgetMs), url});
        browser.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.state() == QProcess::NotRunning; }, 120000));
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished(5000);
        }
        stderrText = QString::fromUtf8(browser.readAllStandardError());
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    static QString element(const QString &dom, const QString &id)
    {
        const QRegularExpression re(QStringLiteral("id=\"%1\"[^>]*>([^<]*)<").arg(id));
        return re.match(dom).captured(1);
    }

    static QString attribute(const QString &dom, const QString &name)
    {
        const QRegularExpression re(QStringLiteral("<body[^>]* %1=\"([^\"]*)\"").arg(name));
        return re.match(dom).captured(1);
    }

    QString chromium;
    ClientCountListener listener;
    RemoteServer server{&listener};
    std::set<int> published;
    QString stderrText;
};

TEST_F(RemoteBrowserTest, PageFollowsThePublishedReadings)
{
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(server.port()).arg(QString::fromLatin1(server.token()));
    // On a loaded machine the browser's virtual time can run out before the
    // pushes arrive; a run that saw too few of them is repeated, twice at most.
    QString dom;
    for (int attempt = 0; attempt < 3; ++attempt) {
        dom = dumpPage(url, 4000);
        ASSERT_FALSE(dom.isEmpty()) << stderrText.toStdString();
        const QString text = element(dom, QStringLiteral("strength"));
        if (attribute(dom, QStringLiteral("data-updates")).toInt() >= 3
            && text.section(QLatin1Char(' '), 0, 0).toInt() >= 2)
            break;
    }

    // Several pushed readings reached the document, each one we sent.
    const int updates = attribute(dom, QStringLiteral("data-updates")).toInt();
    EXPECT_GE(updates, 3) << dom.toStdString();
    const QString strengthText = element(dom, QStringLiteral("strength"));
    const QRegularExpressionMatch shown = QRegularExpression(QStringLiteral("^(\\d+) %$")).match(strengthText);
    ASSERT_TRUE(shown.hasMatch()) << strengthText.toStdString();
    EXPECT_TRUE(published.count(shown.captured(1).toInt())) << strengthText.toStdString();
    EXPECT_GE(shown.captured(1).toInt(), 2);
    EXPECT_EQ(attribute(dom, QStringLiteral("data-strength")), shown.captured(1));
    EXPECT_TRUE(dom.contains(QStringLiteral("width: %1%").arg(shown.captured(1)))) << "bar";

    EXPECT_EQ(element(dom, QStringLiteral("link")), QStringLiteral("live"));
    EXPECT_EQ(element(dom, QStringLiteral("quality")), QStringLiteral("75 %"));
    EXPECT_TRUE(element(dom, QStringLiteral("cnr")).endsWith(QStringLiteral(" dB")));
    EXPECT_TRUE(element(dom, QStringLiteral("level")).endsWith(QStringLiteral(" dBm")));
    EXPECT_EQ(element(dom, QStringLiteral("network")), QStringLiteral("Orbelon test network (42.0\u00b0 E)"));
    EXPECT_TRUE(element(dom, QStringLiteral("peak")).startsWith(QStringLiteral("best 99 % 1")))
        << element(dom, "peak").toStdString();
    EXPECT_TRUE(element(dom, QStringLiteral("peak")).endsWith(QStringLiteral(" s ago")));
}

TEST_F(RemoteBrowserTest, AfterStopThePageShowsNothingAsCurrent)
{
    // Tuned until a while ago; since "Stop" the card still says locked at 69 %.
    Reading tuned = sampleReading(69);
    tuned.takenAtMs = QDateTime::currentMSecsSinceEpoch() - 8000;
    server.publish(tuned, sampleNetwork(), PeakHold{});
    const auto stopped = [this] {
        Reading reading = sampleReading(69);
        reading.tuned = false;
        server.publish(reading, sampleNetwork(), PeakHold{});
    };
    stopped();
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(server.port()).arg(QString::fromLatin1(server.token()));
    QString dom;
    for (int attempt = 0; attempt < 3; ++attempt) {
        dom = dumpPage(url, 3000, stopped);
        ASSERT_FALSE(dom.isEmpty()) << stderrText.toStdString();
        if (attribute(dom, QStringLiteral("data-updates")).toInt() >= 1)
            break;
    }
    ASSERT_GE(attribute(dom, QStringLiteral("data-updates")).toInt(), 1) << dom.toStdString();
    EXPECT_EQ(element(dom, QStringLiteral("lock")), QStringLiteral("not tuned"));
    EXPECT_EQ(element(dom, QStringLiteral("strength")), QStringLiteral("\u2013 %"));
    EXPECT_EQ(attribute(dom, QStringLiteral("data-strength")), QStringLiteral("0"));
    for (const char *id : {"quality", "cnr", "level", "network"})
        EXPECT_EQ(element(dom, QLatin1String(id)), QStringLiteral("\u2013")) << id;
    const QString last = element(dom, QStringLiteral("last"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^last tuned \\d+ s ago: 69 %, C/N 8\\.6 dB$")).match(last).hasMatch())
        << last.toStdString();
}

TEST_F(RemoteBrowserTest, AReplacedTokenTellsThePageItsLinkIsOutOfDate)
{
    // A new token as soon as the page follows: the page's WebSocket is dropped
    // and every try with the old token is refused.
    bool replaced = false;
    listener.onCount = [&](int count) {
        if (count == 1 && !replaced) {
            replaced = true;
            QTimer::singleShot(0, &server, [&] { server.regenerateToken(); });
        }
    };
    QString dom;
    // On a loaded machine the browser's virtual time can run out before it
    // sees the news; then again, twice at most, with the token of the moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        replaced = false;
        const QString url =
            QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(server.port()).arg(QString::fromLatin1(server.token()));
        dom = dumpPage(url, 4000);
        ASSERT_FALSE(dom.isEmpty()) << stderrText.toStdString();
        if (replaced && element(dom, QStringLiteral("link")) != QStringLiteral("live"))
            break;
    }
    ASSERT_TRUE(replaced) << dom.toStdString();
    EXPECT_EQ(element(dom, QStringLiteral("link")), QStringLiteral("This link is out of date: scan the new code"))
        << dom.toStdString();
}

TEST_F(RemoteBrowserTest, WithoutTheTokenTheBrowserGetsNoPage)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    const QString dom = dumpPage(url, 1000);
    EXPECT_FALSE(dom.contains(QStringLiteral("strength"))) << dom.toStdString();
    EXPECT_FALSE(dom.contains(QStringLiteral("<script"))) << dom.toStdString();
}

} // namespace
