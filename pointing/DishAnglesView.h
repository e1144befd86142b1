// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "geo/DishAngles.h"
#include "geo/Location.h"
#include "geo/SatellitePositions.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

// Where to point the dish, as pictures: a compass rose with the satellite's
// bearing (true north), a side view with the elevation, and the part of the
// geostationary arc that rises above the place's horizon with the known
// satellites on it and the chosen one highlighted, plus the figures in text.
class DishAnglesView : public QWidget
{
    Q_OBJECT

public:
    explicit DishAnglesView(QWidget *parent = nullptr);

    void setLocation(const Location &location);
    Location location() const { return location_; }

    void setSatellite(const QString &name, double position);
    void clearSatellite();

    // The satellites marked on the arc (SatellitePositions::builtIn() by default).
    void setKnownSatellites(const QList<SatellitePositions::Satellite> &satellites);

    // The angles shown; empty without a location or a satellite.
    std::optional<LookAngles> angles() const { return angles_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // Where the parts are drawn, for tests and for callers that overlay.
    QRectF compassRect() const;
    QRectF elevationRect() const;
    QRectF arcRect() const;

    static QColor needleColor();

signals:
    void anglesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recompute();
    void paintCompass(QPainter &p, const QRectF &r) const;
    void paintElevation(QPainter &p, const QRectF &r) const;
    void paintArc(QPainter &p, const QRectF &r) const;
    void paintFigures(QPainter &p, const QRectF &r) const;
    QRectF figuresRect() const;

    Location location_;
    QString satelliteName_;
    std::optional<double> satellitePosition_;
    QList<SatellitePositions::Satellite> known_;
    std::optional<LookAngles> angles_;
    std::optional<DishAngles::Arc> arc_;
};
