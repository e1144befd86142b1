// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The application's central error report: an exception that leaves an event
// handler ends that handler and is shown to the user in a message box.
namespace ErrorReport {

// Shows the error (or hands it to the reporter installed for tests).
void report(const QString &message);
void report(const std::exception &error);

// Replaces the message box, e.g. by a recorder in tests; an empty function restores it.
void setReporter(std::function<void(const QString &)> reporter);

// Runs a handler; an exception leaving it is reported, never passed on to Qt.
template<typename F>
void guard(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        report(error);
    } catch (...) {
        report(QStringLiteral("Unknown error."));
    }
}

} // namespace ErrorReport

// The application object: catches what still escapes an event handler.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
