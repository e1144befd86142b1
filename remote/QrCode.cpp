// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/QrCode.h"

#include <QLoggingCategory>
#include <QPainter>

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcQrCode, "orbelon.remote.qrcode")

namespace {

struct QrCodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

constexpr int QuietZone = 4;

} // namespace

QList<QList<bool>> QrCode::modules(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    errno = 0;
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code) {
        qCWarning(lcQrCode) << "cannot encode" << utf8.size() << "bytes:" << std::strerror(errno);
        return {};
    }
    QList<QList<bool>> rows(code->width, QList<bool>(code->width));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x)
            rows[y][x] = (code->data[y * code->width + x] & 1) != 0;
    }
    return rows;
}

QImage QrCode::image(const QString &text, int moduleSize)
{
    const QList<QList<bool>> rows = modules(text);
    if (rows.isEmpty() || moduleSize < 1)
        return {};
    const int side = (int(rows.size()) + 2 * QuietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.size(); ++x) {
            if (rows[y][x])
                painter.fillRect((x + QuietZone) * moduleSize, (y + QuietZone) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
        }
    }
    return image;
}
