// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Text from outside (a scan table's file name, a network's name, a typed
// argument) as the command line prints it: every control or format character
// (a terminal's escape sequences, a line break, a reordering mark) becomes '?',
// so that what reaches a terminal is only ever shown, never obeyed.
QString printableText(const QString &text);
