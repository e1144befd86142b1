// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RequestHead.h"

namespace {

// Parses an HTTP/1.x request head strictly, giving a default head while more bytes are needed, an
// invalid one with the status to answer, or a complete one. It keeps nothing between calls, so a
// caller passes the bytes from the start each time. Work is done on views into those bytes, and
// only the fields kept in the result are copied. Size and line ends are checked first, then the
// request line, the headers and last the query.
RequestHead invalid(int status)
{
    RequestHead head;
    head.state = RequestHead::State::Invalid;
    head.errorStatus = status;
    return head;
}

// The characters HTTP allows in a header name. Space is not among them, so "Host : x" is refused.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isFieldValueChar(char c)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and fail
    // the range test. Control bytes other than tab are refused, a stray CR included.
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b != 0x7F);
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && QByteArray(a.data(), a.size()).compare(b, Qt::CaseInsensitive) == 0;
}

// "Connection: keep-alive, Upgrade" names the upgrade among other options.
bool listsToken(QByteArrayView list, QByteArrayView token)
{
    // Whole items are compared: "keep-alive, Upgrade" gives "keep-alive", then "Upgrade" once
    // trimmed, while "upgrade-x" would not match.
    while (!list.isEmpty()) {
        const qsizetype comma = list.indexOf(',');
        const QByteArrayView item = trimmed(comma < 0 ? list : list.first(comma));
        if (equalsIgnoringCase(item, token))
            return true;
        list = comma < 0 ? QByteArrayView() : list.sliced(comma + 1);
    }
    return false;
}

} // namespace

RequestHead RequestHead::parse(QByteArrayView bytes)
{
    // The blank line must end within MaxBytes; one found only past that does not count, and the
    // head is refused as too large.
    const QByteArrayView window = bytes.first(std::min(bytes.size(), MaxBytes));
    const qsizetype end = window.indexOf("\r\n\r\n");
    // A line ended by a bare LF would never end the head: refused at once, not at the deadline.
    const QByteArrayView seen = end < 0 ? window : window.first(end + 4);
    // Bytes behind the head are left out of this check; the caller judges them by head.length.
    for (qsizetype lf = seen.indexOf('\n'); lf >= 0; lf = seen.indexOf('\n', lf + 1)) {
        if (lf == 0 || seen[lf - 1] != '\r')
            return invalid(400);
    }
    if (end < 0) {
        if (bytes.size() >= MaxBytes)
            return invalid(431);
        // A request line that can no longer fit is refused before the head ends.
        const qsizetype lineEnd = bytes.indexOf("\r\n");
        // The 32 spare bytes cover method, spaces and version: "GET " and " HTTP/1.1" take 13. The
        // exact limit on the target is applied once the head is complete.
        if ((lineEnd < 0 ? bytes.size() : lineEnd) > MaxTargetLength + 32)
            return invalid(414);
        return {};
    }

    RequestHead head;
    head.length = end + 4;
    // Keeps the last line's own CRLF and drops only the blank line's, so each search for a line
    // end below succeeds. "GET / HTTP/1.1" with no headers has end 14, length 18 and a rest of 16
    // bytes.
    QByteArrayView rest = bytes.first(end + 2);

    const qsizetype lineEnd = rest.indexOf("\r\n");
    const QByteArrayView requestLine = rest.first(lineEnd);
    rest = rest.sliced(lineEnd + 2);

    const qsizetype firstSpace = requestLine.indexOf(' ');
    if (firstSpace <= 0)
        return invalid(400);
    const QByteArrayView method = requestLine.first(firstSpace);
    for (const char c : method) {
        if (c < 'A' || c > 'Z')
            return invalid(400);
    }
    const QByteArrayView afterMethod = requestLine.sliced(firstSpace + 1);
    const qsizetype secondSpace = afterMethod.indexOf(' ');
    // Zero means two spaces in a row, an empty target; target.front() below relies on this having
    // been refused.
    if (secondSpace <= 0)
        return invalid(400);
    const QByteArrayView target = afterMethod.first(secondSpace);
    const QByteArrayView version = afterMethod.sliced(secondSpace + 1);
    if (target.size() > MaxTargetLength)
        return invalid(414);
    // HTTP/2.0 gets 505. An extra space in the line ends up in version and gives 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return invalid(version.startsWith("HTTP/") ? 505 : 400);
    // Only the path form is taken, so "*" and full URLs are refused.
    if (target.front() != '/')
        return invalid(400);
    for (const char c : target) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F)
            return invalid(400);
    }

    bool upgradeWebSocket = false;
    bool connectionUpgrade = false;
    while (!rest.isEmpty()) {
        const qsizetype next = rest.indexOf("\r\n");
        const QByteArrayView line = rest.first(next);
        rest = rest.sliced(next + 2);
        // Exactly MaxHeaders lines pass; the next one is refused.
        if (++head.headerCount > MaxHeaders)
            return invalid(431);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with an empty name. Folded continuation lines fail
        // too, here or on their leading blank in the name check.
        if (colon <= 0)
            return invalid(400);
        const QByteArrayView name = line.first(colon);
        for (const char c : name) {
            if (!isTokenChar(c))
                return invalid(400);
        }
        const QByteArrayView value = line.sliced(colon + 1);
        for (const char c : value) {
            if (!isFieldValueChar(c))
                return invalid(400);
        }
        const QByteArrayView v = trimmed(value);
        // No request here carries a body.
        if (equalsIgnoringCase(name, "transfer-encoding"))
            return invalid(400);
        // The text must be exactly "0"; even "00" is refused.
        if (equalsIgnoringCase(name, "content-length") && v != "0")
            return invalid(413);
        // Once set, the flag stays set, so a repeated header with another value cannot clear it.
        if (equalsIgnoringCase(name, "upgrade"))
            upgradeWebSocket = upgradeWebSocket || equalsIgnoringCase(v, "websocket");
        if (equalsIgnoringCase(name, "connection"))
            connectionUpgrade = connectionUpgrade || listsToken(v, "upgrade");
        if (equalsIgnoringCase(name, "host") && head.host.isEmpty())
            head.host = v.toByteArray();
        // The first Origin wins, even an empty one. hasOrigin tells an empty header from an absent
        // one, which RequestGuard treats differently.
        if (equalsIgnoringCase(name, "origin") && !head.hasOrigin) {
            head.origin = v.toByteArray();
            head.hasOrigin = true;
        }
    }

    // "/ws?token=abc" gives the path "/ws" and the token "abc". Neither is percent-decoded.
    const qsizetype question = target.indexOf('?');
    head.method = method.toByteArray();
    head.path = (question < 0 ? target : target.first(question)).toByteArray();
    QByteArrayView query = question < 0 ? QByteArrayView() : target.sliced(question + 1);
    const qsizetype fragment = query.indexOf('#');
    if (fragment >= 0)
        query = query.first(fragment);
    // The first token pair wins and ends the search; "token=" counts as a token that is empty.
    while (!query.isEmpty() && !head.hasToken) {
        const qsizetype amp = query.indexOf('&');
        const QByteArrayView pair = amp < 0 ? query : query.first(amp);
        if (pair.startsWith("token=")) {
            head.token = pair.sliced(6).toByteArray();
            head.hasToken = true;
        }
        query = amp < 0 ? QByteArrayView() : query.sliced(amp + 1);
    }
    // Both headers are needed, in either order; with one alone the request is treated as a plain
    // one.
    head.webSocketUpgrade = upgradeWebSocket && connectionUpgrade;
    head.state = State::Complete;
    return head;
}
