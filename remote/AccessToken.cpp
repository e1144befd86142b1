// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/AccessToken.h"

#include "settings/Settings.h"

#include <QRandomGenerator>

#include <array>

QByteArray AccessToken::generate()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex();
}

bool AccessToken::isWellFormed(QByteArrayView text)
{
    return Settings::isRemoteToken(text);
}

bool AccessToken::matches(QByteArrayView expected, QByteArrayView candidate)
{
    if (expected.isEmpty() || candidate.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ candidate[i]);
    return difference == 0;
}

QByteArray AccessToken::stored(Settings &settings)
{
    const QByteArray token = settings.remoteToken();
    return isWellFormed(token) ? token : renew(settings);
}

QByteArray AccessToken::renew(Settings &settings)
{
    const QByteArray token = generate();
    settings.setRemoteToken(token);
    return token;
}
