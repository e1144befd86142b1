// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorReport.h"

#include <QMessageBox>

namespace {
std::function<void(const QString &)> &reporter()
{
    static std::function<void(const QString &)> r;
    return r;
}
} // namespace

namespace ErrorReport {

void report(const QString &message)
{
    if (reporter()) {
        reporter()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void report(const std::exception &error)
{
    report(QString::fromUtf8(error.what()));
}

void setReporter(std::function<void(const QString &)> r)
{
    reporter() = std::move(r);
}

} // namespace ErrorReport

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ErrorReport::report(error);
    } catch (...) {
        ErrorReport::report(QStringLiteral("Unknown error."));
    }
    return false;
}
