// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/AccessToken.h"
#include "remote/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Refusal
{
    // Also becomes the name of the generated test, so it must be unique in the list and made of
    // letters and digits.
    std::string name;
    QByteArray bytes;
    int status;
};

// GoogleTest finds this overload through the argument's namespace; it has to stay in the same
// namespace as Refusal, or failures print the raw bytes of the struct.
void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

class RefusedHeadTest : public testing::TestWithParam<Refusal>
{ };

TEST_P(RefusedHeadTest, IsInvalidWithItsStatus)
{
    const RequestHead head = RequestHead::parse(GetParam().bytes);
    EXPECT_EQ(head.state, RequestHead::State::Invalid);
    EXPECT_EQ(head.errorStatus, GetParam().status);
}

// The limits are met from just outside. LongTarget is "/" plus MaxTargetLength letters, one too
// many. EndJustBeyondTheLimit has 16 bytes of request line, 3 of "A: " and MaxBytes - 20 of value,
// so the blank line starts inside the limit and ends 3 bytes beyond it. LongTargetStillComing and
// HeadTooLong have no end at all: they must be refused at once and not reported as incomplete.
// NulInValue passes its length, 26, because a plain literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Heads, RefusedHeadTest,
    testing::Values(
        Refusal{"NoTarget", "GET\r\n\r\n", 400}, Refusal{"LowercaseMethod", "get / HTTP/1.1\r\n\r\n", 400},
        Refusal{"DoubleSpace", "GET  / HTTP/1.1\r\n\r\n", 400}, Refusal{"RelativeTarget", "GET x HTTP/1.1\r\n\r\n", 400},
        Refusal{"SpaceInTarget", "GET /a b HTTP/1.1\r\n\r\n", 400},
        Refusal{"HighByteInTarget", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", 400}, Refusal{"Http09", "GET /\r\n\r\n", 400},
        Refusal{"Http2", "GET / HTTP/2.0\r\n\r\n", 505}, Refusal{"NotHttp", "GET / FTP/1.0\r\n\r\n", 400},
        Refusal{"EmptyHeaderName", "GET / HTTP/1.1\r\n: x\r\n\r\n", 400},
        Refusal{"SpaceBeforeColon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        Refusal{"ObsoleteFold", "GET / HTTP/1.1\r\nA: b\r\n\tc\r\n\r\n", 400},
        Refusal{"NulInValue", QByteArray("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 26), 400},
        Refusal{"BareLineFeedInValue", "GET / HTTP/1.1\r\nA: b\nc\r\n\r\n", 400},
        Refusal{"BareLineFeeds", "GET / HTTP/1.1\nHost: x\n\n", 400},
        Refusal{"BareLineFeedBeforeTheEnd", "GET / HTTP/1.1\nHost: x\n", 400},
        Refusal{"BareLineFeedEndingTheHead", "GET / HTTP/1.1\r\nHost: x\r\n\n", 400},
        Refusal{"Body", "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\n", 413},
        Refusal{"Chunked", "GET / HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", 400},
        Refusal{"LongTarget", "GET /" + QByteArray(RequestHead::MaxTargetLength, 'a') + " HTTP/1.1\r\n\r\n", 414},
        Refusal{"LongTargetStillComing", "GET /" + QByteArray(RequestHead::MaxTargetLength + 100, 'a'), 414},
        Refusal{"TooManyHeaders",
                "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(RequestHead::MaxHeaders + 1) + "\r\n", 431},
        Refusal{"HeadTooLong", "GET / HTTP/1.1\r\nA: " + QByteArray(RequestHead::MaxBytes, 'x'), 431},
        Refusal{"EndJustBeyondTheLimit",
                "GET / HTTP/1.1\r\nA: " + QByteArray(RequestHead::MaxBytes - 20, 'x') + "\r\n\r\n", 431}),
    [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });

TEST(RequestHead, IncompleteUntilTheBlankLine)
{
    const QByteArray full = "GET /?token=abc HTTP/1.1\r\nHost: x\r\n\r\n";
    // Each proper prefix, the empty one included, stands for bytes that have arrived so far. None
    // of them may count as invalid, or a request split over several packets would be refused.
    for (qsizetype n = 0; n < full.size(); ++n)
        EXPECT_EQ(RequestHead::parse(full.first(n)).state, RequestHead::State::Incomplete) << n;
    EXPECT_EQ(RequestHead::parse(full).state, RequestHead::State::Complete);
}

TEST(RequestHead, CompleteHeadGivesPathTokenAndLength)
{
    const QByteArray bytes =
        "GET /api/reading?a=1&token=00ff&token=11&b HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\nrest";
    const RequestHead head = RequestHead::parse(bytes);
    ASSERT_EQ(head.state, RequestHead::State::Complete);
    EXPECT_EQ(head.method, "GET");
    EXPECT_EQ(head.path, "/api/reading");
    EXPECT_TRUE(head.hasToken);
    // With the parameter given twice the first value wins; the bare "b" at the end is tolerated.
    EXPECT_EQ(head.token, "00ff");
    EXPECT_EQ(head.headerCount, 2);
    // The length runs through the blank line and leaves out the four bytes of "rest", so a caller
    // can tell where the head ended.
    EXPECT_EQ(head.length, bytes.size() - 4);
    EXPECT_FALSE(head.webSocketUpgrade);
}

TEST(RequestHead, TokenIsOnlyTheExactParameter)
{
    // The name is compared with case and as a whole, it needs an equals sign, and text after "#"
    // is not a query. A target without a token still parses as complete; refusing it is left to
    // the caller.
    for (const char *target : {"/", "/?", "/?xtoken=1", "/?Token=1", "/?token", "/#token=1"}) {
        const RequestHead head = RequestHead::parse(QByteArray("GET ") + target + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(head.state, RequestHead::State::Complete) << target;
        EXPECT_FALSE(head.hasToken) << target;
    }
}

TEST(RequestHead, WebSocketUpgradeNeedsBothHeaders)
{
    // Connection is read as a comma-separated list without regard to case: "keep-alive, Upgrade"
    // holds the word, while "upgraded" merely begins with it and does not count. Upgrade must name
    // websocket, so h2c is turned down.
    const QByteArray line = "GET /ws?token=1 HTTP/1.1\r\n";
    EXPECT_TRUE(
        RequestHead::parse(line + "Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n\r\n").webSocketUpgrade);
    EXPECT_FALSE(RequestHead::parse(line + "Upgrade: websocket\r\n\r\n").webSocketUpgrade);
    EXPECT_FALSE(RequestHead::parse(line + "Connection: upgrade\r\n\r\n").webSocketUpgrade);
    EXPECT_FALSE(RequestHead::parse(line + "Upgrade: h2c\r\nConnection: upgrade\r\n\r\n").webSocketUpgrade);
    EXPECT_FALSE(RequestHead::parse(line + "Upgrade: websocket\r\nConnection: upgraded\r\n\r\n").webSocketUpgrade);
}

TEST(RequestHead, KeepsTheFirstHostAndOrigin)
{
    // Header names match in any case and blanks around a value are dropped. A repeated header does
    // not replace the first, so "other" and "x" have no effect.
    const RequestHead head = RequestHead::parse("GET /ws HTTP/1.1\r\nhost:  192.168.1.5:8731 \r\nOrigin: "
                                                "http://192.168.1.5:8731\r\nHost: other\r\nOrigin: x\r\n\r\n");
    ASSERT_EQ(head.state, RequestHead::State::Complete);
    EXPECT_EQ(head.host, "192.168.1.5:8731");
    EXPECT_TRUE(head.hasOrigin);
    EXPECT_EQ(head.origin, "http://192.168.1.5:8731");
    EXPECT_FALSE(RequestHead::parse("GET / HTTP/1.1\r\nHost: x\r\n\r\n").hasOrigin);
}

TEST(RequestHead, AcceptsEmptyBodyLengthAndTheMaximumHeaders)
{
    // Content-Length is a header too, so MaxHeaders - 1 fillers bring the count to exactly the
    // maximum. One more is the TooManyHeaders case above. A length of 0 means no body and passes,
    // where 3 gives 413.
    const QByteArray bytes = "GET / HTTP/1.0\r\nContent-Length: 0\r\n"
                             + QByteArray("A: b\r\n").repeated(RequestHead::MaxHeaders - 1) + "\r\n";
    const RequestHead head = RequestHead::parse(bytes);
    EXPECT_EQ(head.state, RequestHead::State::Complete);
    EXPECT_EQ(head.headerCount, RequestHead::MaxHeaders);
}

TEST(AccessToken, IsThirtyTwoHexDigitsAndNewEachTime)
{
    const QByteArray a = AccessToken::generate();
    const QByteArray b = AccessToken::generate();
    EXPECT_TRUE(AccessToken::isWellFormed(a));
    EXPECT_TRUE(AccessToken::isWellFormed(b));
    EXPECT_NE(a, b);
}

TEST(AccessToken, MatchesOnlyTheSameBytes)
{
    const QByteArray token = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(AccessToken::matches(token, token));
    // The wrong tokens differ in the last digit, in the first digit, and by one digit less or
    // more, so a comparison that stops early or looks at a prefix would be caught.
    EXPECT_FALSE(AccessToken::matches(token, "0123456789abcdef0123456789abcdee"));
    EXPECT_FALSE(AccessToken::matches(token, "1123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(AccessToken::matches(token, token.left(31)));
    EXPECT_FALSE(AccessToken::matches(token, token + "0"));
    EXPECT_FALSE(AccessToken::matches(token, ""));
    // Two empty tokens do not match although they are equal: a token that was never set must not
    // let an empty one in.
    EXPECT_FALSE(AccessToken::matches("", ""));
    EXPECT_FALSE(AccessToken::isWellFormed("0123456789ABCDEF0123456789abcdef"));
}

} // namespace
