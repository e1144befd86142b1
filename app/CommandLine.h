// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The program's command line, read before any window system is touched:
// --help, --version and --look-angles print and end the program; a bad option
// ends it with status 2. Qt's own window-system options (-platform, -display,
// ...) are let through for QApplication.
class CommandLine
{
public:
    static constexpr int RunWindow = -1;

    // Reads the arguments (the program name first). Returns RunWindow when the
    // window should come up with the options read, else the exit status after
    // writing what was asked for to out (or the complaint to err).
    int read(const QStringList &arguments, QTextStream &out, QTextStream &err);

    // The adapter number handed to the tuner library (--adapter N); 0 by default.
    int adapter() const { return adapter_; }

    static QString version();

private:
    int adapter_ = 0;
};
