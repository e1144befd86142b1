// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A sentence of the windows' messages ("The range ends below where it
// starts.") as it reads after a colon or on the command line ("the range ends
// below where it starts"): without its full stop, and with its first letter
// lowered when the first word is a plain capitalised word. A word with
// capitals or digits inside ("SetChannel", "DiSEqC", "LNB", "SkyStar2") is
// left as it is; the engine's messages begin with a common word or a figure,
// never with a name of one capital and small letters.
QString asClause(const QString &sentence);
