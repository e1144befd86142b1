// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One look at the tuner, as the Pointing window, the tone and the web readout
// show it. Optional figures are empty when the card's library does not report
// them (or has no extension at all).
struct Reading
{
    qint64 takenAtMs = 0;     // QDateTime::currentMSecsSinceEpoch() when read
    bool tuned = false;       // between a successful "Tune" and "Stop"
    bool extension = false;   // the library reports the figures below at all
    int strength = 0;         // percent 0..100, the main window's strength figure
    int quality = 0;          // 0, 25, 50 or 75, the main window's quality figure
    std::uint32_t status = 0; // SKY_STATUS_* bits
    std::optional<double> levelDbm;
    std::optional<double> cnrDb;
    std::optional<std::uint32_t> ber; // errors per 10^9 bits
    std::optional<std::uint64_t> uncorrected;

    bool locked() const { return (status & 0x10u) != 0; }
    bool carrier() const { return (status & 0x03u) != 0; }
};

// What the card found on the transponder (NIT and SDT), when its library says.
struct NetworkIdentity
{
    enum class State { Unknown, Reading, Complete, Nothing };
    State state = State::Unknown;
    QString name;                          // network name
    std::optional<double> orbitalPosition; // degrees, east positive
    int onid = 0, tsid = 0, networkId = 0;
    int serviceCount = 0;
    QStringList services;    // the first few service names
    qint64 lockLostAtMs = 0; // when the lock these tables came from was lost; 0 while it holds
};

// The best strength since the last tune.
struct PeakHold
{
    int strength = -1;           // -1: none yet
    std::optional<double> cnrDb; // C/N at that moment
    qint64 atMs = 0;
};
