// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the user may use a DVB card's frontend: a card that is there but
// cannot be opened is nearly always a user missing from the "video" group.
class DvbDeviceAccess
{
public:
    // The frontend of adapter N under root (normally /dev/dvb/adapterN/frontend0).
    static QString frontendPath(int adapter, const QString &root = QStringLiteral("/dev/dvb"));

    // A plain-words message with the fix when the frontend exists but this
    // process may not read and write it; empty when it is usable or absent.
    static QString problem(int adapter, const QString &root = QStringLiteral("/dev/dvb"));
};
