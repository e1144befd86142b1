#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr auto latitudeKey = "location/latitude";
constexpr auto longitudeKey = "location/longitude";
constexpr auto readoutSoundKey = "readout/sound";
constexpr auto readoutPitchKey = "readout/pitch";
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

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The file holds the web readout's token, so only its owner may read it. A
// rewrite goes through a new file that takes the old one's permissions: made
// private before the first write, the file stays so.
void keepPrivate(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.exists()) {
        if ((QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) != OwnerOnly)
            QFile::setPermissions(path, OwnerOnly);
        return;
    }
    const QDir folder = info.absoluteDir();
    if (!folder.exists()) {
        QDir().mkpath(QFileInfo(folder.absolutePath()).absolutePath());
        QDir().mkdir(folder.absolutePath(), OwnerOnly | QFile::ExeOwner);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly, OwnerOnly);
}

} // namespace

Settings::Settings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Orbelon"), QStringLiteral("orbelon")))
{
    // A file an earlier version left readable by all.
    if (QFileInfo::exists(settings_->fileName()))
        keepPrivate(settings_->fileName());
}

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
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(latitudeKey), latitude);
    settings_->setValue(QLatin1String(longitudeKey), longitude);
}

QString Settings::readoutSound() const
{
    return settings_->value(QLatin1String(readoutSoundKey), QStringLiteral("voice")).toString();
}

void Settings::setReadoutSound(const QString &mode)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(readoutSoundKey), mode);
}

QString Settings::readoutPitch() const
{
    return settings_->value(QLatin1String(readoutPitchKey), QStringLiteral("strength")).toString();
}

void Settings::setReadoutPitch(const QString &pitch)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(readoutPitchKey), pitch);
}

bool Settings::remoteEnabled() const
{
    return settings_->value(QLatin1String(remoteEnabledKey), false).toBool();
}

void Settings::setRemoteEnabled(bool enabled)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(remoteEnabledKey), enabled);
}

uint Settings::remotePort() const
{
    return settings_->value(QLatin1String(remotePortKey), DefaultRemotePort).toUInt();
}

void Settings::setRemotePort(quint16 port)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(remotePortKey), port);
}

QByteArray Settings::remoteToken() const
{
    return settings_->value(QLatin1String(remoteTokenKey)).toString().toLatin1();
}

void Settings::setRemoteToken(const QByteArray &token)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(QLatin1String(remoteTokenKey), QString::fromLatin1(token));
    sync();
}

void Settings::sync()
{
    settings_->sync();
    // Also for a file another writer made.
    if (QFileInfo::exists(settings_->fileName()))
        keepPrivate(settings_->fileName());
}
