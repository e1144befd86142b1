// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/AccessToken.h"
#include "remote/RequestHead.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Any bytes as the start of a connection. A complete head must lie within the
// bounds and end where it says; parsing just that head must give the same answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const RequestHead head = RequestHead::parse(bytes);
    switch (head.state) {
    case RequestHead::State::Incomplete:
        check(bytes.size() < RequestHead::MaxBytes);
        check(!bytes.contains("\r\n\r\n"));
        break;
    case RequestHead::State::Invalid:
        check(head.errorStatus == 400 || head.errorStatus == 413 || head.errorStatus == 414 || head.errorStatus == 431
              || head.errorStatus == 505);
        break;
    case RequestHead::State::Complete: {
        check(head.length >= 4 && head.length <= RequestHead::MaxBytes && head.length <= bytes.size());
        check(bytes.sliced(head.length - 4, 4) == "\r\n\r\n");
        check(bytes.first(head.length - 4).indexOf("\r\n\r\n") < 0);
        check(head.headerCount <= RequestHead::MaxHeaders);
        check(head.path.startsWith('/') && head.path.size() <= RequestHead::MaxTargetLength);
        check(!head.method.isEmpty());
        check(!head.hasToken || !head.token.contains('&'));
        const RequestHead again = RequestHead::parse(bytes.first(head.length));
        check(again.state == RequestHead::State::Complete && again.length == head.length && again.path == head.path
              && again.token == head.token && again.webSocketUpgrade == head.webSocketUpgrade);
        if (head.hasToken)
            check(AccessToken::matches(head.token, head.token) == !head.token.isEmpty());
        break;
    }
    }
    return 0;
}
