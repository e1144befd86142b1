#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The settings file (~/.config/Orbelon/orbelon.conf): every key the program
// keeps, with its type and default. Nothing else names a key. Each object reads
// the file as it is when made and writes through at once.
class Settings
{
public:
    static constexpr quint16 DefaultRemotePort = 8731;

    // The user's settings file.
    Settings();
    // A file of its own, in the same format (tests, tools).
    explicit Settings(const QString &path);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    // location/latitude, location/longitude: degrees, north and east positive.
    // Each is nullopt when absent or not a number.
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    // Whether either key is there at all, readable or not.
    bool hasLocation() const;
    void setLocation(double latitude, double longitude);

    // readout/sound: "voice" (the default), "tone", "both" or "off", as stored.
    QString readoutSound() const;
    void setReadoutSound(const QString &mode);
    // readout/pitch: "strength" (the default) or "cnr", as stored.
    QString readoutPitch() const;
    void setReadoutPitch(const QString &pitch);
    // readout/voice: "tr" (the built-in clips, the default) or an espeak-ng language code, as stored.
    QString readoutVoice() const;
    void setReadoutVoice(const QString &language);

    // remote/enabled: whether the web readout starts with the program (default off).
    bool remoteEnabled() const;
    void setRemoteEnabled(bool enabled);
    // remote/port: as stored, DefaultRemotePort when absent; callers check the range.
    uint remotePort() const;
    void setRemotePort(quint16 port);
    // remote/token: as stored, empty when absent; callers check its form.
    QByteArray remoteToken() const;
    void setRemoteToken(const QByteArray &token);

    // Writes what is pending to the file now.
    void sync();

private:
    std::unique_ptr<QSettings> settings_;
};
