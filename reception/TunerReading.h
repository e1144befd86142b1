// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/Reading.h"

class TunerLibrary;
struct OrbReception;
struct OrbNetwork;

// One look at the bound tuner: the main window's strength and quality, plus the
// extension's figures where its library has them (then all from the
// extension's block, the main window's calls untouched). takenAtMs and tuned
// are the caller's.
Reading readTuner(TunerLibrary &tuner);
// The figures of an OrbReception block into a reading (not-reported markers become empty).
void addReception(Reading &reading, const OrbReception &reception);

// What the card's library says about the transponder's network.
NetworkIdentity readNetwork(const TunerLibrary &tuner);
NetworkIdentity networkIdentity(const OrbNetwork &network);
