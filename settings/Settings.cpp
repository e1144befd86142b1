// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

#include <array>
#include <cmath>

namespace {

constexpr auto latitudeKey = "location/latitude";
constexpr auto longitudeKey = "location/longitude";
constexpr auto readoutSoundKey = "readout/sound";
constexpr auto readoutPitchKey = "readout/pitch";
constexpr auto readoutVoiceKey = "readout/voice";
constexpr auto remoteEnabledKey = "remote/enabled";
constexpr auto remotePortKey = "remote/port";
constexpr auto remoteTokenKey = "remote/token";
constexpr auto motorEnabledKey = "motor/enabled";
constexpr auto motorEastLimitKey = "motor/east_limit";
constexpr auto motorWestLimitKey = "motor/west_limit";
constexpr auto motorLimitsKey = "motor/limits";
// motor/positions/N/name, .../angle, .../estimated
constexpr auto motorPositionsGroup = "motor/positions";
constexpr int maxPositionNumber = 255;

constexpr std::array soundModes = {"voice", "tone", "both", "off"};
constexpr std::array pitches = {"strength", "cnr"};
constexpr auto defaultSoundMode = soundModes[0];
constexpr auto defaultPitch = pitches[0];

// A language code as espeak-ng names its voices: "de", "en-gb", "sr-latn", "es-419".
bool isLanguageCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[a-z]{2,3}(-[a-z0-9]{1,8})*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return code.match(text).hasMatch();
}

template<std::size_t N>
bool isOneOf(const QString &text, const std::array<const char *, N> &choices)
{
    for (const char *choice : choices) {
        if (text == QLatin1String(choice))
            return true;
    }
    return false;
}

std::optional<bool> storedSwitch(const QSettings &settings, const QString &key)
{
    const QString text = settings.value(key).toString().trimmed().toLower();
    for (const char *on : {"true", "yes", "on", "1"}) {
        if (text == QLatin1String(on))
            return true;
    }
    for (const char *off : {"false", "no", "off", "0"}) {
        if (text == QLatin1String(off))
            return false;
    }
    return std::nullopt;
}

std::optional<quint16> storedPort(const QSettings &settings, const char *key)
{
    bool ok = false;
    const uint port = settings.value(QLatin1String(key)).toString().trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

bool isText(const QString &text)
{
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// What a damaged file leaves behind: a key that is not printable ASCII (how this
// program writes its keys), or a value that is no text. QSettings would write
// such an entry back escaped, several times its size, at every change.
bool isUnreadable(const QString &key, const QVariant &value)
{
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return !isText(value.toString());
    case QMetaType::QStringList:
        for (const QString &item : value.toStringList()) {
            if (!isText(item))
                return true;
        }
        return false;
    case QMetaType::QByteArray:
        return !isText(QString::fromUtf8(value.toByteArray()));
    default:
        return false;
    }
}

// A stored value as the log shows it: control characters as '?', at most 40 characters.
QString shown(const QVariant &value)
{
    QString text =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
    for (QChar &c : text) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    constexpr qsizetype maxShown = 40;
    if (text.size() > maxShown)
        text = text.left(maxShown) + QStringLiteral("...");
    return text;
}

std::optional<double> storedNumber(const QSettings &settings, const QString &key)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> storedMotorAngle(const QSettings &settings, const QString &key)
{
    const auto value = storedNumber(settings, key);
    if (!value || !std::isfinite(*value) || std::abs(*value) > Settings::MaxMotorAngle)
        return std::nullopt;
    return value;
}

std::optional<bool> storedLimits(const QSettings &settings)
{
    const QString text = settings.value(QLatin1String(motorLimitsKey)).toString().trimmed().toLower();
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// A key under motor/positions: its number (0 when not 1..255) and field.
struct PositionKey
{
    int number = 0;
    QString field;
};

std::optional<PositionKey> positionKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^motor/positions/([0-9]{1,3})/([a-z]+)$"));
    const auto match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    const int number = match.captured(1).toInt();
    return PositionKey{number >= 1 && number <= maxPositionNumber ? number : 0, match.captured(2)};
}

QString positionKeyText(int number, const char *field)
{
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(motorPositionsGroup)).arg(number).arg(QLatin1String(field));
}

// What the settings file can hold as a name: text, trimmed, at most the length.
QString storedName(const QSettings &settings, const QString &key)
{
    return settings.value(key).toString().trimmed().left(Settings::MaxPositionNameLength);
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

Settings::~Settings()
{
    dropUnreadable();
}

void Settings::dropUnreadable()
{
    for (const QString &key : settings_->allKeys()) {
        if (isUnreadable(key, settings_->value(key)))
            settings_->remove(key);
    }
}

bool Settings::isRemoteToken(QByteArrayView text)
{
    if (text.size() != 32)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QStringList Settings::ignoredEntries() const
{
    QStringList lines;
    const auto ignored = [&](const QString &key, const QString &why, const QString &instead) {
        lines << QStringLiteral("Setting ignored: %1=%2 (%3); %4").arg(key, shown(settings_->value(key)), why, instead);
    };
    const QString fromTimeZone = QStringLiteral("the place comes from the time zone");
    bool damaged = settings_->status() == QSettings::FormatError;
    for (const QString &key : settings_->allKeys()) {
        if (isUnreadable(key, settings_->value(key))) {
            damaged = true;
        } else if (key == QLatin1String(latitudeKey) || key == QLatin1String(longitudeKey)) {
            const bool isLatitude = key == QLatin1String(latitudeKey);
            const double limit = isLatitude ? 90 : 180;
            const auto value = storedNumber(*settings_, key);
            const char *other = isLatitude ? longitudeKey : latitudeKey;
            if (!value || std::abs(*value) > limit)
                ignored(key, QStringLiteral("not a number from -%1 to %1").arg(limit), fromTimeZone);
            else if (!settings_->contains(QLatin1String(other)))
                ignored(key, QStringLiteral("%1 is missing").arg(QLatin1String(other)), fromTimeZone);
        } else if (key == QLatin1String(readoutSoundKey)) {
            if (!isOneOf(settings_->value(key).toString(), soundModes))
                ignored(key, QStringLiteral("not voice, tone, both or off"),
                        QStringLiteral("using %1").arg(QLatin1String(defaultSoundMode)));
        } else if (key == QLatin1String(readoutPitchKey)) {
            if (!isOneOf(settings_->value(key).toString(), pitches))
                ignored(key, QStringLiteral("not strength or cnr"),
                        QStringLiteral("using %1").arg(QLatin1String(defaultPitch)));
        } else if (key == QLatin1String(readoutVoiceKey)) {
            if (!isLanguageCode(settings_->value(key).toString()))
                ignored(key, QStringLiteral("not a language code such as en or pt-br"), QStringLiteral("using tr"));
        } else if (key == QLatin1String(remoteEnabledKey)) {
            if (!storedSwitch(*settings_, QLatin1String(remoteEnabledKey)))
                ignored(key, QStringLiteral("not true or false"), QStringLiteral("using false"));
        } else if (key == QLatin1String(remotePortKey)) {
            if (!storedPort(*settings_, remotePortKey))
                ignored(key, QStringLiteral("not a port from 1 to 65535"),
                        QStringLiteral("using %1").arg(DefaultRemotePort));
        } else if (key == QLatin1String(remoteTokenKey)) {
            // A token is a secret: the line does not show it.
            if (!isRemoteToken(remoteToken()))
                lines << QStringLiteral("Setting ignored: %1 (not 32 lowercase hexadecimal digits); a new token "
                                        "is made, so links made before stop working")
                             .arg(key);
        } else if (key == QLatin1String(motorEnabledKey)) {
            if (!storedSwitch(*settings_, QLatin1String(motorEnabledKey)))
                ignored(key, QStringLiteral("not true or false"), QStringLiteral("using false"));
        } else if (key == QLatin1String(motorEastLimitKey) || key == QLatin1String(motorWestLimitKey)) {
            if (!storedMotorAngle(*settings_, key))
                ignored(key, QStringLiteral("not a motor angle from -%1 to %1").arg(MaxMotorAngle),
                        QStringLiteral("no such limit known"));
        } else if (key == QLatin1String(motorLimitsKey)) {
            if (!storedLimits(*settings_))
                ignored(key, QStringLiteral("not on or off"), QStringLiteral("whether the limits are on is not known"));
        } else if (const auto position = positionKey(key)) {
            if (position->number == 0) {
                ignored(key, QStringLiteral("not a position from 1 to %1").arg(maxPositionNumber),
                        QStringLiteral("left as it is"));
            } else if (position->field == QLatin1String("name")) {
                if (settings_->value(key).toString().trimmed().size() > MaxPositionNameLength)
                    ignored(key, QStringLiteral("longer than %1 characters").arg(MaxPositionNameLength),
                            QStringLiteral("cut to that"));
            } else if (position->field == QLatin1String("angle")) {
                if (!storedMotorAngle(*settings_, key))
                    ignored(key, QStringLiteral("not a motor angle from -%1 to %1").arg(MaxMotorAngle),
                            QStringLiteral("its angle is not known"));
            } else if (position->field == QLatin1String("estimated")) {
                if (!storedSwitch(*settings_, key))
                    ignored(key, QStringLiteral("not true or false"), QStringLiteral("using false"));
            } else {
                ignored(key, QStringLiteral("not a setting of Orbelon"), QStringLiteral("left as it is"));
            }
        } else {
            ignored(key, QStringLiteral("not a setting of Orbelon"), QStringLiteral("left as it is"));
        }
    }
    if (damaged)
        lines << QStringLiteral("Settings file %1 is damaged: what does not read as settings is left out when it "
                                "is next written")
                     .arg(settings_->fileName());
    return lines;
}

std::optional<double> Settings::latitude() const
{
    return storedNumber(*settings_, QLatin1String(latitudeKey));
}

std::optional<double> Settings::longitude() const
{
    return storedNumber(*settings_, QLatin1String(longitudeKey));
}

bool Settings::hasLocation() const
{
    return settings_->contains(QLatin1String(latitudeKey)) || settings_->contains(QLatin1String(longitudeKey));
}

void Settings::setLocation(double latitude, double longitude)
{
    store(latitudeKey, latitude);
    store(longitudeKey, longitude);
}

QString Settings::readoutSound() const
{
    const QString mode = settings_->value(QLatin1String(readoutSoundKey)).toString();
    return isOneOf(mode, soundModes) ? mode : QLatin1String(defaultSoundMode);
}

void Settings::setReadoutSound(const QString &mode)
{
    store(readoutSoundKey, mode);
}

QString Settings::readoutPitch() const
{
    const QString pitch = settings_->value(QLatin1String(readoutPitchKey)).toString();
    return isOneOf(pitch, pitches) ? pitch : QLatin1String(defaultPitch);
}

void Settings::setReadoutPitch(const QString &pitch)
{
    store(readoutPitchKey, pitch);
}

QString Settings::readoutVoice() const
{
    const QString language = settings_->value(QLatin1String(readoutVoiceKey)).toString();
    return isLanguageCode(language) ? language : QStringLiteral("tr");
}

void Settings::setReadoutVoice(const QString &language)
{
    store(readoutVoiceKey, language);
}

bool Settings::remoteEnabled() const
{
    return storedSwitch(*settings_, QLatin1String(remoteEnabledKey)).value_or(false);
}

void Settings::setRemoteEnabled(bool enabled)
{
    store(remoteEnabledKey, enabled);
}

quint16 Settings::remotePort() const
{
    return storedPort(*settings_, remotePortKey).value_or(DefaultRemotePort);
}

void Settings::setRemotePort(quint16 port)
{
    store(remotePortKey, port);
}

QByteArray Settings::remoteToken() const
{
    return settings_->value(QLatin1String(remoteTokenKey)).toString().toLatin1();
}

void Settings::setRemoteToken(const QByteArray &token)
{
    store(remoteTokenKey, QString::fromLatin1(token));
    sync();
}

bool Settings::motorEnabled() const
{
    return storedSwitch(*settings_, QLatin1String(motorEnabledKey)).value_or(false);
}

void Settings::setMotorEnabled(bool enabled)
{
    store(motorEnabledKey, enabled);
}

std::optional<double> Settings::motorEastLimit() const
{
    return storedMotorAngle(*settings_, QLatin1String(motorEastLimitKey));
}

std::optional<double> Settings::motorWestLimit() const
{
    return storedMotorAngle(*settings_, QLatin1String(motorWestLimitKey));
}

void Settings::setMotorEastLimit(double angle)
{
    store(motorEastLimitKey, angle);
}

void Settings::setMotorWestLimit(double angle)
{
    store(motorWestLimitKey, angle);
}

std::optional<bool> Settings::motorLimitsOn() const
{
    return storedLimits(*settings_);
}

void Settings::setMotorLimitsOn(bool on)
{
    store(motorLimitsKey, on ? QStringLiteral("on") : QStringLiteral("off"));
}

std::vector<Settings::MotorPosition> Settings::motorPositions() const
{
    std::vector<MotorPosition> positions;
    for (int number = 1; number <= maxPositionNumber; ++number) {
        const QString prefix = QStringLiteral("%1/%2/").arg(QLatin1String(motorPositionsGroup)).arg(number);
        if (!settings_->contains(prefix + QLatin1String("name"))
            && !settings_->contains(prefix + QLatin1String("angle")))
            continue;
        MotorPosition position;
        position.number = number;
        position.name = storedName(*settings_, prefix + QLatin1String("name"));
        position.angle = storedMotorAngle(*settings_, prefix + QLatin1String("angle"));
        position.estimated =
            position.angle && storedSwitch(*settings_, prefix + QLatin1String("estimated")).value_or(false);
        if (!position.name.isEmpty() || position.angle)
            positions.push_back(position);
    }
    return positions;
}

void Settings::setMotorPosition(const MotorPosition &position)
{
    if (position.number < 1 || position.number > maxPositionNumber)
        return;
    removeMotorPosition(position.number);
    const QString name = position.name.trimmed().left(MaxPositionNameLength);
    store(positionKeyText(position.number, "name"), name);
    if (position.angle) {
        store(positionKeyText(position.number, "angle"), *position.angle);
        store(positionKeyText(position.number, "estimated"), position.estimated);
    }
}

void Settings::removeMotorPosition(int number)
{
    keepPrivate(settings_->fileName());
    settings_->remove(QStringLiteral("%1/%2").arg(QLatin1String(motorPositionsGroup)).arg(number));
}

void Settings::store(const char *key, const QVariant &value)
{
    store(QLatin1String(key), value);
}

void Settings::store(const QString &key, const QVariant &value)
{
    keepPrivate(settings_->fileName());
    settings_->setValue(key, value);
}

void Settings::sync()
{
    dropUnreadable();
    settings_->sync();
    // Also for a file another writer made.
    if (QFileInfo::exists(settings_->fileName()))
        keepPrivate(settings_->fileName());
}
