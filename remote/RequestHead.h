// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The head of one HTTP/1.x request as the remote readout accepts it: a GET-style
// request line, a bounded number of header lines, no body. Everything the server
// reads from the network passes through parse() before Qt's HTTP or WebSocket
// server sees it, so the bounds below hold for every connection.
class RequestHead
{
public:
    enum class State { Incomplete, Complete, Invalid };

    static constexpr qsizetype MaxBytes = 8192;
    static constexpr int MaxHeaders = 48;
    static constexpr qsizetype MaxTargetLength = 2048;

    // bytes: everything received so far on the connection. Complete when the
    // head ends within the bounds; Invalid with an HTTP status otherwise.
    static RequestHead parse(QByteArrayView bytes);

    State state = State::Incomplete;
    int errorStatus = 0;  // 400, 414, 431 ... when Invalid
    qsizetype length = 0; // bytes of the head, blank line included
    QByteArray method;
    QByteArray path;  // the target before '?'
    QByteArray token; // value of the first "token" query parameter
    bool hasToken = false;
    bool webSocketUpgrade = false;
    int headerCount = 0;
    QByteArray host;   // the first Host header's value
    QByteArray origin; // the first Origin header's value
    bool hasOrigin = false;
};
