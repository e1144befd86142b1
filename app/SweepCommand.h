// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/SweepPlan.h"

class QTextStream;

// "--sweep": sweeps on the card of the adapter and writes the CSV
// "frequency_mhz,level_dbm,strength,locked" to out as the points arrive (the
// header first; level_dbm empty where the card reports no level), progress on
// err. 0 when the sweep ended; 1, after saying why on err, when there is no
// card, it cannot sweep, or it refused or dropped the sweep. Runs an event
// loop of its own (no window).
int runSweep(const SweepRequest &request, int adapter, QTextStream &out, QTextStream &err);

// One CSV row, without its line end: "11052,-35.0,72,1", "11012.5,,0,0".
QString sweepCsvRow(const SweepPoint &point);
