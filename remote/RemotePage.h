// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The whole web readout page: one HTML document with its style and script
// inline, nothing fetched from elsewhere. The script reads the token from its
// own address, follows /ws and plays the pointing tone on request.
QByteArray remotePageHtml();

// The Content-Security-Policy the page is sent with: nothing from elsewhere,
// only its own inline style and script (named by their hashes), connections
// to this server only, and no framing. host: the request's Host header, named
// for the WebSocket too, since older browsers do not count ws:// as 'self'.
QByteArray remotePageSecurityPolicy(QByteArrayView host);
