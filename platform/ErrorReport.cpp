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

void Report(const QString &message)
{
    if (reporter()) {
        reporter()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void Report(const std::exception &error)
{
    Report(QString::fromUtf8(error.what()));
}

void SetReporter(std::function<void(const QString &)> r)
{
    reporter() = std::move(r);
}

} // namespace ErrorReport

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ErrorReport::Report(error);
    } catch (...) {
        ErrorReport::Report(QStringLiteral("Unknown error."));
    }
    return false;
}
