// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/Reading.h"

#include <QJsonObject>

// The reading as the web readout sends it (GET /api/reading and every
// WebSocket message). Figures the card does not report are null.
// nowMs: the clock against which the peak's age is given.
QJsonObject readingJson(const Reading &reading, const NetworkIdentity &network, const PeakHold &peak, qint64 nowMs);

// Before the first reading: every figure null, not tuned.
QJsonObject emptyReadingJson();
