// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class Settings;

// The secret that every link to the remote readout carries: 128 random bits
// from the system's generator, written as 32 lowercase hex digits.
class AccessToken
{
public:
    static QByteArray generate();
    static bool isWellFormed(QByteArrayView text);
    // Takes the same time for every candidate of the expected's length, so
    // the answer time tells nothing about how many leading digits matched.
    static bool matches(QByteArrayView expected, QByteArrayView candidate);

    // The stored token when it is well formed; otherwise a new
    // one, stored in its place.
    static QByteArray stored(Settings &settings);
    // A new token, stored.
    static QByteArray renew(Settings &settings);
};
