// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test script's PulseAudio null sink, read through pactl.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace pulsesink {

inline QString name()
{
    return qEnvironmentVariable("ORBELON_TEST_SINK");
}

inline QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pactl " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// left and right channel volumes as pactl shows them.
inline std::optional<std::pair<unsigned, unsigned>> volume()
{
    const QString out = pactl({QStringLiteral("get-sink-volume"), name()});
    static const QRegularExpression re(QStringLiteral(R"(front-left:\s*(\d+)\s*/.*front-right:\s*(\d+)\s*/)"));
    const auto m = re.match(out);
    if (!m.hasMatch()) {
        ADD_FAILURE() << "unexpected pactl output: " << out.toStdString();
        return std::nullopt;
    }
    return std::make_pair(m.captured(1).toUInt(), m.captured(2).toUInt());
}

inline bool muted()
{
    return pactl({QStringLiteral("get-sink-mute"), name()}).trimmed() == QStringLiteral("Mute: yes");
}

inline void set(const QString &left, const QString &right, bool mute)
{
    pactl({QStringLiteral("set-sink-volume"), name(), left, right});
    pactl({QStringLiteral("set-sink-mute"), name(), mute ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace pulsesink
