#include "settings/Settings.h"

#include <QSettings>

namespace {

constexpr auto latitudeKey = "location/latitude";
constexpr auto longitudeKey = "location/longitude";
constexpr auto readoutSoundKey = "readout/sound";
constexpr auto readoutPitchKey = "readout/pitch";
constexpr auto readoutVoiceKey = "readout/voice";
constexpr auto remoteEnabledKey = "remote/enabled";
constexpr auto remotePortKey = "remote/port";
constexpr auto remoteTokenKey = "remote/token";

std::optional<double> storedNumber(const QSettings &settings, const char *key)
{
    bool ok = false;
    const double value = settings.value(QLatin1String(key)).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

Settings::Settings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Orbelon"), QStringLiteral("orbelon")))
{ }

Settings::Settings(const QString &path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{ }

Settings::~Settings() = default;

std::optional<double> Settings::latitude() const
{
    return storedNumber(*settings_, latitudeKey);
}

std::optional<double> Settings::longitude() const
{
    return storedNumber(*settings_, longitudeKey);
}

bool Settings::hasLocation() const
{
    return settings_->contains(QLatin1String(latitudeKey)) || settings_->contains(QLatin1String(longitudeKey));
}

void Settings::setLocation(double latitude, double longitude)
{
    settings_->setValue(QLatin1String(latitudeKey), latitude);
    settings_->setValue(QLatin1String(longitudeKey), longitude);
}

QString Settings::readoutSound() const
{
    return settings_->value(QLatin1String(readoutSoundKey), QStringLiteral("voice")).toString();
}

void Settings::setReadoutSound(const QString &mode)
{
    settings_->setValue(QLatin1String(readoutSoundKey), mode);
}

QString Settings::readoutPitch() const
{
    return settings_->value(QLatin1String(readoutPitchKey), QStringLiteral("strength")).toString();
}

void Settings::setReadoutPitch(const QString &pitch)
{
    settings_->setValue(QLatin1String(readoutPitchKey), pitch);
}

QString Settings::readoutVoice() const
{
    return settings_->value(QLatin1String(readoutVoiceKey), QStringLiteral("tr")).toString();
}

void Settings::setReadoutVoice(const QString &language)
{
    settings_->setValue(QLatin1String(readoutVoiceKey), language);
}

bool Settings::remoteEnabled() const
{
    return settings_->value(QLatin1String(remoteEnabledKey), false).toBool();
}

void Settings::setRemoteEnabled(bool enabled)
{
    settings_->setValue(QLatin1String(remoteEnabledKey), enabled);
}

uint Settings::remotePort() const
{
    return settings_->value(QLatin1String(remotePortKey), DefaultRemotePort).toUInt();
}

void Settings::setRemotePort(quint16 port)
{
    settings_->setValue(QLatin1String(remotePortKey), port);
}

QByteArray Settings::remoteToken() const
{
    return settings_->value(QLatin1String(remoteTokenKey)).toString().toLatin1();
}

void Settings::setRemoteToken(const QByteArray &token)
{
    settings_->setValue(QLatin1String(remoteTokenKey), QString::fromLatin1(token));
}

void Settings::sync()
{
    settings_->sync();
}
