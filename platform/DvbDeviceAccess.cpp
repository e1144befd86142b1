// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DvbDeviceAccess.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

QString DvbDeviceAccess::frontendPath(int adapter, const QString &root)
{
    return root + QStringLiteral("/adapter%1/frontend0").arg(adapter);
}

QString DvbDeviceAccess::problem(int adapter, const QString &root)
{
    const QString path = frontendPath(adapter, root);
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), F_OK) != 0)
        return {};
    if (::access(native.constData(), R_OK | W_OK) == 0)
        return {};
    const int error = errno;
    if (error == EACCES || error == EPERM)
        return QStringLiteral("The DVB card %1 is there, but you may not use it: add yourself to the "
                              "\"video\" group (sudo adduser $USER video), then log out and in again.")
            .arg(path);
    return QStringLiteral("The DVB card %1 cannot be opened: %2.")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}
