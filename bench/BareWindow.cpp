// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up time and memory: a bare Qt Widgets window with
// one push button, built the same way as the program.
#include <QApplication>
#include <QPushButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPushButton button(QStringLiteral("Tune"));
    button.show();
    return QApplication::exec();
}
