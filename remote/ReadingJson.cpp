// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ReadingJson.h"

#include <QJsonArray>

#include <cmath>

namespace {

QJsonValue optional(const std::optional<double> &v)
{
    if (!v || !std::isfinite(*v))
        return QJsonValue::Null;
    // Tenths are all a phone screen shows; shorter messages.
    return std::round(*v * 10.0) / 10.0;
}

} // namespace

QJsonObject readingJson(const Reading &reading, const NetworkIdentity &network, const PeakHold &peak, qint64 nowMs)
{
    QJsonObject json;
    json.insert("taken_at_ms", double(reading.takenAtMs));
    json.insert("tuned", reading.tuned);
    json.insert("strength", reading.strength);
    json.insert("quality", reading.quality);
    json.insert("locked", reading.locked());
    json.insert("carrier", reading.carrier());
    json.insert("cnr_db", optional(reading.cnrDb));
    json.insert("level_dbm", optional(reading.levelDbm));
    json.insert("ber", reading.ber ? QJsonValue(double(*reading.ber)) : QJsonValue(QJsonValue::Null));

    if (network.state == NetworkIdentity::State::Complete) {
        QJsonObject n;
        n.insert("name", network.name);
        n.insert("orbital_position", optional(network.orbitalPosition));
        n.insert("onid", network.onid);
        n.insert("tsid", network.tsid);
        n.insert("services", QJsonArray::fromStringList(network.services));
        // Kept from a lock that is gone: how long ago it went; null while it holds.
        n.insert("lock_lost_age_s", network.lockLostAtMs != 0
                                        ? QJsonValue(double(std::max<qint64>(0, nowMs - network.lockLostAtMs) / 1000))
                                        : QJsonValue(QJsonValue::Null));
        json.insert("network", n);
    } else {
        json.insert("network", QJsonValue::Null);
    }

    if (peak.strength >= 0) {
        QJsonObject p;
        p.insert("strength", peak.strength);
        p.insert("cnr_db", optional(peak.cnrDb));
        p.insert("age_s", double(std::max<qint64>(0, nowMs - peak.atMs) / 1000));
        json.insert("peak", p);
    } else {
        json.insert("peak", QJsonValue::Null);
    }
    return json;
}

QJsonObject emptyReadingJson()
{
    QJsonObject json;
    for (const char *key :
         {"taken_at_ms", "strength", "quality", "locked", "carrier", "cnr_db", "level_dbm", "ber", "network", "peak"})
        json.insert(QLatin1String(key), QJsonValue::Null);
    json.insert("tuned", false);
    return json;
}
