// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GpsFake.h"
#include "common/HostileGpsd.h"
#include "platform/TcpLineClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

// The line client against a peer on loopback that sends what each case says.

namespace {

using Status = TcpLineClient::Status;

// A deadline for calls that must not wait for it: only a broken client reaches it.
QDeadlineTimer generous()
{
    return QDeadlineTimer(30'000);
}

TEST(TcpLineClient, GivesLinesWithoutTheirEndsAndDropsAnUnfinishedLast)
{
    HostileGpsd peer("one\r\ntwo\n\r\nthree\rfour\nunfinished", HostileGpsd::Then::Close);
    TcpLineClient client(64);
    ASSERT_EQ(client.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port()), generous()), Status::Done)
        << client.error().toStdString();
    QByteArrayList lines;
    QByteArray line;
    Status status;
    while ((status = client.readLine(&line, generous())) == Status::Done)
        lines << line;
    EXPECT_EQ(status, Status::Closed);
    EXPECT_EQ(lines, QByteArrayList({"one", "two", "", "three\rfour"}));
    EXPECT_EQ(client.readLine(&line, generous()), Status::Closed) << "and stays closed";
}

TEST(TcpLineClient, ALineLongerThanAllowedEndsTheReading)
{
    const struct
    {
        QByteArray script;
        QByteArrayList lines;
        Status last;
    } cases[] = {
        {"0123456789abcdef\n", {"0123456789abcdef"}, Status::Closed},
        {"0123456789abcde\r\n", {"0123456789abcde"}, Status::Closed},
        {"0123456789abcdef\r\n", {}, Status::TooLong}, // the "\r" counts
        {"short\n0123456789abcdefg\nnever\n", {"short"}, Status::TooLong},
        {QByteArray(1 << 20, 'x'), {}, Status::TooLong},
    };
    for (const auto &c : cases) {
        HostileGpsd peer(c.script, HostileGpsd::Then::Close);
        TcpLineClient client(16);
        ASSERT_EQ(client.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port()), generous()), Status::Done);
        QByteArrayList lines;
        QByteArray line;
        Status status;
        while ((status = client.readLine(&line, generous())) == Status::Done)
            lines << line;
        EXPECT_EQ(lines, c.lines) << c.script.left(40).constData();
        EXPECT_EQ(status, c.last) << c.script.left(40).constData();
    }
}

TEST(TcpLineClient, WritingToAClosedConnectionIsAnErrorNotASignal)
{
    HostileGpsd peer(QByteArray(), HostileGpsd::Then::Close);
    TcpLineClient client(64);
    ASSERT_EQ(client.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port()), generous()), Status::Done);
    QByteArray line;
    ASSERT_EQ(client.readLine(&line, generous()), Status::Closed);
    // The first write after the peer's close may still be accepted; its reset
    // makes a later one fail. Qt's sockets in this process may have set SIGPIPE
    // aside: here it has its default action again, which would end this binary.
    struct DefaultSigpipe
    {
        DefaultSigpipe()
            : previous(std::signal(SIGPIPE, SIG_DFL))
        { }
        ~DefaultSigpipe() { std::signal(SIGPIPE, previous); }
        void (*previous)(int);
    } defaultSigpipe;
    Status status = Status::Done;
    for (int i = 0; i < 1000 && status == Status::Done; ++i)
        status = client.write("?WATCH={\"enable\":true};\n", generous());
    EXPECT_EQ(status, Status::Closed);
    EXPECT_FALSE(client.error().isEmpty());
}

TEST(TcpLineClient, WaitsEndByTheDeadlineOrTheCancel)
{
    HostileGpsd peer("no end", HostileGpsd::Then::Stay);
    std::atomic<bool> cancel = false;
    TcpLineClient client(64, &cancel);
    ASSERT_EQ(client.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port()), generous()), Status::Done);
    QByteArray line;
    EXPECT_EQ(client.readLine(&line, QDeadlineTimer(200)), Status::TimedOut);
    cancel = true;
    EXPECT_EQ(client.readLine(&line, QDeadlineTimer(QDeadlineTimer::Forever)), Status::Cancelled);
}

TEST(TcpLineClient, NoServerIsSaidInTheSystemsWords)
{
    TcpLineClient client(64);
    EXPECT_EQ(client.connectTo(QStringLiteral("127.0.0.1"), QString::number(GpsFake::freePort()), generous()),
              Status::Failed);
    EXPECT_EQ(client.error().toStdString(), "Connection refused");
    EXPECT_EQ(client.connectTo(QStringLiteral("no-such-host.invalid"), QStringLiteral("2947"), generous()),
              Status::Failed);
    EXPECT_FALSE(client.error().isEmpty());
    QByteArray line;
    EXPECT_EQ(client.readLine(&line, generous()), Status::Failed) << "not connected";
}

} // namespace
