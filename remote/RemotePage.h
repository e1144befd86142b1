#pragma once

#include <QByteArray>

// The whole web readout page: one HTML document with its style and script
// inline, nothing fetched from elsewhere. The script reads the token from its
// own address, follows /ws and plays the pointing tone on request.
QByteArray remotePageHtml();
